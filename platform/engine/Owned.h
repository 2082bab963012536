#pragma once

#include <cassert>
#include <utility>

namespace kami {

// A piece of process state behind a static facade (the input of a frame, say). The facade uses
// the instance of the innermost live Owner: the running app owns one, and a test can make a fresh
// one of its own. With no owner alive, one instance made for the whole process on first use.
template <class T> class Owned final {
public:
    [[nodiscard]] static T& Current() { return top ? *top : Process(); }

    class Owner final {
    public:
        Owner() : previous(top) { top = &value; }
        // Starts from `initial` (a copy of what the process had, say).
        explicit Owner(T initial) : value(std::move(initial)), previous(top) { top = &value; }
        ~Owner() {
            assert(top == &value && "owners of process state end in the reverse order of their start");
            top = previous;
        }
        Owner(const Owner&) = delete;
        Owner& operator=(const Owner&) = delete;
        [[nodiscard]] T& Get() { return value; }

    private:
        T value{};
        T* previous;
    };

private:
    static T& Process() {
        static T instance{};
        return instance;
    }
    static inline T* top = nullptr;
};

} // namespace kami
