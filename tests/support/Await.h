#pragma once

// Runs a coroutine task to its end on a nested event loop and hands back its result or rethrows its
// exception. (QCoro::waitFor of this QCoro version never returns when the task throws.)
#include <QCoro/QCoroTask>
#include <QEventLoop>
#include <exception>
#include <optional>

namespace tolvotest::detail {
template <typename T>
QCoro::Task<void> runToEnd(QCoro::Task<T> task, std::optional<T> *result, std::exception_ptr *error,
                           QEventLoop *loop, bool *done)
{
    try {
        *result = co_await std::move(task);
    } catch (...) {
        *error = std::current_exception();
    }
    *done = true;
    loop->quit();
}

inline QCoro::Task<void> runToEnd(QCoro::Task<void> task, std::exception_ptr *error, QEventLoop *loop,
                                  bool *done)
{
    try {
        co_await std::move(task);
    } catch (...) {
        *error = std::current_exception();
    }
    *done = true;
    loop->quit();
}
} // namespace tolvotest::detail

template <typename T> T await(QCoro::Task<T> task)
{
    QEventLoop loop;
    std::optional<T> result;
    std::exception_ptr error;
    bool done = false;
    auto runner = tolvotest::detail::runToEnd(std::move(task), &result, &error, &loop, &done);
    if (!done)
        loop.exec();
    if (error)
        std::rethrow_exception(error);
    return std::move(*result);
}

inline void await(QCoro::Task<void> task)
{
    QEventLoop loop;
    std::exception_ptr error;
    bool done = false;
    auto runner = tolvotest::detail::runToEnd(std::move(task), &error, &loop, &done);
    if (!done)
        loop.exec();
    if (error)
        std::rethrow_exception(error);
}
