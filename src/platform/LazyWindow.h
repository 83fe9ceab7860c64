#pragma once
#include <functional>

namespace vx {

// The variable of a window that is built when it is first needed: reading
// it (->, or as a pointer) builds the window through the maker the program
// installed; created() only looks.
template <class T>
class LazyWindow {
public:
    LazyWindow& operator=(T* window)
    {
        m_window = window;
        return *this;
    }
    T* get()
    {
        if (!m_window && m_make) {
            const std::function<void()> make = m_make; // the maker takes itself back
            make();
        }
        return m_window;
    }
    T* operator->() { return get(); }
    T& operator*() { return *get(); }
    operator T*() { return get(); }
    T* created() const { return m_window; }
    // nullptr: no maker (the window is only there once something built it).
    void setMaker(std::function<void()> make) { m_make = std::move(make); }

private:
    T* m_window = nullptr;
    std::function<void()> m_make;
};

} // namespace vx
