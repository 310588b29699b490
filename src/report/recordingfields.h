#ifndef RECORDINGFIELDS_H
#define RECORDINGFIELDS_H

#include "templatefields.h"

struct Recording;

// The values of a recording's template fields: {{recording}}, {{start}} (local time),
// {{start_offset}} (with the zone's offset), {{start_utc}}, {{timezone}},
// {{samples}}, {{duration}}, {{timebase}}, {{unitN}}, {{fullscaleN}} and
// {{minN}}, {{maxN}}, {{meanN}} over the whole recording (N = 1 to 4).
// name is the recording's base name, as {{recording}} shows it.
TemplateFields::Values recordingFields(const Recording &recording, const QString &name);

#endif // RECORDINGFIELDS_H
