// A FIFO that a test hands to code which must refuse it without opening it: a
// reader that opened it anyway would wait for a writer forever. The guard
// makes the FIFO and, while it lives, answers a reader still waiting after the
// deadline with a writer that comes and goes (from a thread of its own), so
// the test goes on and reports the wait (waited()) instead of hanging.
#ifndef PM3_TESTS_EDITOR_COMMON_FIFOGUARD_H
#define PM3_TESTS_EDITOR_COMMON_FIFOGUARD_H

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

class FifoGuard {
  public:
    // Makes the FIFO at `path` (an existing file there is removed first).
    explicit FifoGuard(const QString &path, std::chrono::milliseconds deadline = std::chrono::seconds(5))
        : name(QFile::encodeName(path)) {
        ::unlink(name.constData());
        made = ::mkfifo(name.constData(), 0600) == 0;
        watcher = std::thread([this, deadline] {
            std::unique_lock<std::mutex> lock(mutex);
            if (ended.wait_for(lock, deadline, [this] { return done; })) return;
            // A non-blocking open for writing succeeds only while a reader has
            // the FIFO open (or waits in its open): that reader is then answered
            // with the end of the data. Tried until the guard goes.
            while (!ended.wait_for(lock, std::chrono::milliseconds(50), [this] { return done; })) {
                const int fd = ::open(name.constData(), O_WRONLY | O_NONBLOCK);
                if (fd < 0) continue;
                waitedFlag = true;
                ::close(fd);
            }
        });
    }
    ~FifoGuard() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            done = true;
        }
        ended.notify_all();
        watcher.join();
    }
    FifoGuard(const FifoGuard &) = delete;
    FifoGuard &operator=(const FifoGuard &) = delete;

    // Whether the FIFO could be made.
    bool ready() const { return made; }
    // Whether a reader had the FIFO open after the deadline.
    bool waited() const { return waitedFlag; }

  private:
    QByteArray name;
    bool made = false;
    std::atomic<bool> waitedFlag{false};
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    std::thread watcher;
};

#endif
