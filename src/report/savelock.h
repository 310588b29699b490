#ifndef SAVELOCK_H
#define SAVELOCK_H

#include <QString>

// Keeps two saves of one file from crossing, between threads and processes:
// an exclusive flock() on a hidden file beside it (".name.lock"). The kernel
// lets go of the lock when its holder dies, so a save that crashed or was
// killed never blocks the next one, and nothing is left to clear up by hand.
// The file goes away when the lock is released.
class SaveLock
{
public:
    explicit SaveLock(const QString &fileName);
    ~SaveLock();
    SaveLock(const SaveLock &) = delete;
    SaveLock &operator=(const SaveLock &) = delete;

    enum Result { Locked, Busy, Failed };
    // Waits up to timeoutMs for another holder to finish. With Failed,
    // errorString() says why the lock file could not be made.
    Result tryLock(int timeoutMs);
    void unlock();
    QString errorString() const { return m_error; }
    QString lockFileName() const { return m_path; }

private:
    QString m_path;
    QString m_error;
    int m_fd = -1;
};

#endif // SAVELOCK_H
