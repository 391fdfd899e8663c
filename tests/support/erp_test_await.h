#pragma once

#include <QCoroTask>
#include <QEventLoop>
#include <QTimer>
#include <QtGlobal>

#include <chrono>
#include <optional>

// Waiting for a task in a test, with a real bound: a task that has not finished after `bound` ends the test
// program at once with a message naming the call and its place, instead of blocking the suite until the
// runner's limit. (A suspended task may still point into the test's frame, so the test cannot go on.)
//   QVERIFY(ERP_AWAIT(session.login("demo", {}, "pw")));
//   ERP_AWAIT_WITHIN(30000, controller.load());
namespace erp_test {
inline constexpr std::chrono::milliseconds kAwaitBound{60000};

template <typename T> QCoro::Task<void> awaitInto(QCoro::Task<T> task, std::optional<T> *out, QEventLoop *loop)
{
    *out = co_await std::move(task);
    loop->quit();
}

inline QCoro::Task<void> awaitInto(QCoro::Task<void> task, bool *done, QEventLoop *loop)
{
    co_await std::move(task);
    *done = true;
    loop->quit();
}

[[noreturn]] inline void timedOut(const char *what, std::chrono::milliseconds bound, const char *file, int line)
{
    qFatal("ERP_AWAIT: %s did not finish within %lld ms (%s:%d)", what, static_cast<long long>(bound.count()), file,
           line);
}

template <typename T>
T awaitBounded(QCoro::Task<T> &&task, std::chrono::milliseconds bound, const char *what, const char *file, int line)
{
    QEventLoop loop;
    QTimer::singleShot(bound, &loop, &QEventLoop::quit);
    if constexpr (std::is_void_v<T>) {
        bool done = false;
        auto watcher = awaitInto(std::move(task), &done, &loop);
        if (!done)
            loop.exec();
        if (!done)
            timedOut(what, bound, file, line);
    } else {
        std::optional<T> out;
        auto watcher = awaitInto<T>(std::move(task), &out, &loop);
        if (!out)
            loop.exec();
        if (!out)
            timedOut(what, bound, file, line);
        return std::move(*out);
    }
}
} // namespace erp_test

#define ERP_AWAIT(expr) ::erp_test::awaitBounded((expr), ::erp_test::kAwaitBound, #expr, __FILE__, __LINE__)
#define ERP_AWAIT_WITHIN(ms, expr)                                                                                     \
    ::erp_test::awaitBounded((expr), std::chrono::milliseconds(ms), #expr, __FILE__, __LINE__)
