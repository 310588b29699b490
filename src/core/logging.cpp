/*
 * Defines the logging category that the header declares, once for the program.
 */
#include "logging.h"

Q_LOGGING_CATEGORY(lcTracebook, "tracebook")
