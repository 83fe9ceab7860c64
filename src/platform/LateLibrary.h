#pragma once
// A shared library the program opens only when one of its functions is first
// asked for, so that starting the program costs neither the library nor all
// it depends on (libcurl brings a TLS library, Kerberos, LDAP, ...).
//
// The library is opened by its soname (RTLD_NOW | RTLD_LOCAL) on the first
// request from any thread; every other thread waits for that opening and
// sees its outcome. It stays loaded until the process ends. A library that
// does not open, or a symbol it does not have, is a failure with its reason
// ("libcurl.so.4 не загружается: ..."), never a crash: the callers turn it
// into their own error.
//
// The functions callers use are a table of pointers typed as the library's
// header declares them, written from one list of names:
//
//   #define CURL_FUNCTIONS(F) F(curl_easy_init) F(curl_easy_cleanup)
//   struct Curl {
//       CURL_FUNCTIONS(VX_LATE_MEMBER)
//       bool resolve(vx::LateLibrary& library, QString* error) { return true CURL_FUNCTIONS(VX_LATE_RESOLVE); }
//   };
//   vx::LateTable<Curl> curl("libcurl.so.4");
//   if (const Curl* c = curl.get(&error)) c->curl_easy_init();
#include <QString>

#include <mutex>

namespace vx {

class LateLibrary {
public:
    explicit LateLibrary(const char* soname) : m_soname(soname) {}
    LateLibrary(const LateLibrary&) = delete;
    LateLibrary& operator=(const LateLibrary&) = delete;

    const char* soname() const { return m_soname; }

    // The address of a function or a variable of the library, which is
    // opened first if it is not yet. Null, with the reason in *error, when
    // the library does not open or has no such symbol.
    void* symbol(const char* name, QString* error);

    // The same into a pointer of the symbol's own type: a function's for a
    // function; for a variable (libxml2's xmlFree, say) a pointer to it.
    template <typename T>
    bool resolve(T*& target, const char* name, QString* error)
    {
        target = reinterpret_cast<T*>(symbol(name, error));
        return target != nullptr;
    }

private:
    const char* m_soname;
    std::once_flag m_once;
    void* m_handle = nullptr;
    QString m_error; // why the library did not open
};

// A member of a table for a function of a list, typed as declared by the
// library's header; and its resolution, inside the table's
// resolve(LateLibrary& library, QString* error).
#define VX_LATE_MEMBER(name) decltype(&::name) name = nullptr;
#define VX_LATE_RESOLVE(name) &&library.resolve(name, #name, error)

// A table of a late library's functions (a struct with
// `bool resolve(LateLibrary& library, QString* error)`), resolved once, by
// the first caller of any thread. `start` runs once right after a complete
// resolution, before any caller uses the table (the library's one-time set-up).
template <typename Table>
class LateTable {
public:
    explicit LateTable(const char* soname, void (*start)(const Table&) = nullptr)
        : m_library(soname)
        , m_start(start)
    {
    }

    // The resolved table; null, with the reason in *error, when the library
    // or one of the table's symbols cannot be had (then on every call).
    const Table* get(QString* error)
    {
        std::call_once(m_once, [this] {
            m_ready = m_table.resolve(m_library, &m_error);
            if (m_ready && m_start)
                m_start(m_table);
        });
        if (!m_ready && error)
            *error = m_error;
        return m_ready ? &m_table : nullptr;
    }

private:
    LateLibrary m_library;
    void (*m_start)(const Table&);
    std::once_flag m_once;
    Table m_table;
    bool m_ready = false;
    QString m_error;
};

} // namespace vx
