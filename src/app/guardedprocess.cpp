#include "guardedprocess.h"

bool GuardedProcess::start()
{
    m_lostFork = false;
    QProcess::start();
    if (state() == QProcess::NotRunning)
        return false;
    if (processId() > 0)
        return true;
    // No child was made. Not running keeps the destructor from killing process -1.
    m_lostFork = true;
    setProcessState(QProcess::NotRunning);
    setErrorString(tr("Resource error (fork failure): the system gives no further process"));
    emit errorOccurred(QProcess::FailedToStart);
    return false;
}

void GuardedProcess::kill()
{
    if (processId() > 0)
        QProcess::kill();
}

bool GuardedProcess::failedToStart() const
{
    return m_lostFork || error() == QProcess::FailedToStart;
}
