#pragma once

#include <coroutine>
#include <functional>
#include <optional>

namespace toolkit {

// Turns a callback-style operation into something a coroutine can co_await.
// `start` receives the function to call with the result; it must call it
// later (not from inside `start`). Keep the awaiter in a named variable:
// g++ 12 mishandles temporaries in a co_await expression.
template <typename T>
class CallbackAwaiter {
public:
    using Start = std::function<void(std::function<void(T)>)>;
    explicit CallbackAwaiter(Start start) : m_start(std::move(start)) {}

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle)
    {
        m_start([this, handle](T value) {
            m_value = std::move(value);
            handle.resume();
        });
    }
    T await_resume() { return std::move(*m_value); }

private:
    Start m_start;
    std::optional<T> m_value;
};

} // namespace toolkit
