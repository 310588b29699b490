#ifndef GUARDEDPROCESS_H
#define GUARDEDPROCESS_H

#include <QProcess>

// A QProcess that is never taken for started when it was not. Under a limit on processes (a
// cluster job's, a container's) fork() fails. Qt 5.15 starts a plain QProcess with
// clone(CLONE_PIDFD) and misses that failure: the QProcess stays "starting" for good with
// process id -1, so whoever waits for it waits forever, and its kill() signals every process of
// the user (kill(-1, SIGKILL)). A subclass it starts with a plain fork(), whose failure it
// reports; start() checks for a child all the same, and kill() signals nothing but one. Use
// start() and kill() of this class, never QProcess's.
class GuardedProcess : public QProcess
{
    Q_OBJECT

public:
    using QProcess::QProcess;

    // Starts the program; false when no child was made, with failedToStart() true and the
    // reason in errorString(). errorOccurred() is emitted as QProcess does.
    bool start();
    // Kills the process, if there is one.
    void kill();
    // The start failed, found by QProcess or by start().
    bool failedToStart() const;

private:
    bool m_lostFork = false;
};

#endif // GUARDEDPROCESS_H
