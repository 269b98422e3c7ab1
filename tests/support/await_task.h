// Runs a coroutine to its end on the event loop in a test, passing on what it throws.
#pragma once

#include <exception>
#include <optional>
#include <type_traits>

#include <QCoroTask>

// Awaits the task on the event loop and passes its exception on. QCoro's own waitFor would wait
// for ever on a task that throws, so the task is awaited inside a coroutine that catches.
struct Outcome {
    std::exception_ptr error;
};
template <typename T>
QCoro::Task<Outcome> settle(QCoro::Task<T> task, std::optional<T>* result) {
    try {
        auto value = co_await std::move(task);
        result->emplace(std::move(value));
    } catch (...) {
        co_return Outcome{std::current_exception()};
    }
    co_return Outcome{};
}
inline QCoro::Task<Outcome> settle(QCoro::Task<> task, std::optional<bool>*) {
    try {
        co_await std::move(task);
    } catch (...) {
        co_return Outcome{std::current_exception()};
    }
    co_return Outcome{};
}

template <typename T>
T wait(QCoro::Task<T> task) {
    using Value = std::conditional_t<std::is_void_v<T>, bool, T>;
    std::optional<Value> result;
    if (const Outcome outcome = QCoro::waitFor(settle(std::move(task), &result)); outcome.error)
        std::rethrow_exception(outcome.error);
    if constexpr (!std::is_void_v<T>) return std::move(*result);
}
