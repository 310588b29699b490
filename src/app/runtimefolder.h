#ifndef RUNTIMEFOLDER_H
#define RUNTIMEFOLDER_H

// Qt warns "QStandardPaths: XDG_RUNTIME_DIR not set" at start where the session gives none (a
// cron job, ssh, a container), a line that looks like a fault on every report run. Where it is
// unset, a private folder of this user's under the temp folder serves; Qt then checks it as it
// would the session's, so a real problem with it is still reported.
namespace RuntimeFolder {

// Call before the application object is made.
void provide();

} // namespace RuntimeFolder

#endif
