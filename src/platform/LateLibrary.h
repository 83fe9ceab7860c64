#pragma once
// A shared library the program opens only when one of its functions is first
// asked for, so that starting the program costs neither the library nor all
// it depends on (libcurl brings a TLS library, Kerberos, LDAP, ...).
//
// The library is opened by its soname (RTLD_NOW | RTLD_LOCAL) on the first
// request from any thread; every other thread waits for that opening and
// sees its outcome. It stays loaded until the process ends. A library that
// does not open, or a symbol it does not have, is a failure with its reason
// ("libcurl.so.4 не загружается: ..."), never a crash. Callers tell the user
// so (LateTable::problem) rather than passing it off as a failure of their
// own, such as a server that does not answer.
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
#include <QByteArray>
#include <QString>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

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
// `check`, when given, runs right after it and tries the library on a small
// task of its own: a library that opens and has every function but whose
// calls fail (a broken build, a library missing a part it needs) cannot be
// had either, with the reason ("libxml2.so.2 загружается, но не работает: ...").
//
// The tests open the library from another file (a stand-in build that lacks
// a function, say) with useFile: the calls that begin after it see that
// file's table. A table resolved before stays, as does its library, for the
// calls still using it.
template <typename Table>
class LateTable {
public:
    explicit LateTable(const char* soname, void (*start)(const Table&) = nullptr,
        bool (*check)(const Table&, QString* why) = nullptr)
        : m_soname(soname)
        , m_start(start)
        , m_check(check)
    {
        m_current = slot(soname);
    }
    LateTable(const LateTable&) = delete;
    LateTable& operator=(const LateTable&) = delete;

    // The resolved table; null, with the reason in *error, when the library
    // or one of the table's symbols cannot be had (then on every call).
    const Table* get(QString* error) { return resolved(*m_current.load(std::memory_order_acquire), error); }

    // Empty when the table can be had; otherwise what the user is told, the
    // library named first: "Не удалось загрузить библиотеку libcurl.so.4
    // (в libcurl.so.4 нет curl_multi_poll: ...)."
    QString problem()
    {
        Slot& s = *m_current.load(std::memory_order_acquire);
        QString error;
        if (resolved(s, &error))
            return QString();
        return QStringLiteral("Не удалось загрузить библиотеку %1 (%2).").arg(QString::fromLocal8Bit(s.file), error);
    }

    // The library is opened from `file` for the calls that begin from now
    // on; null: from its soname again.
    void useFile(const char* file)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_current.store(slot(file ? file : m_soname), std::memory_order_release);
    }

private:
    struct Slot {
        explicit Slot(const char* name)
            : file(name)
            , library(file.constData())
        {
        }
        const QByteArray file;
        LateLibrary library;
        std::once_flag once;
        Table table;
        bool ready = false;
        QString error;
    };

    const Table* resolved(Slot& s, QString* error)
    {
        std::call_once(s.once, [this, &s] {
            s.ready = s.table.resolve(s.library, &s.error);
            if (s.ready && m_start)
                m_start(s.table);
            QString why;
            if (s.ready && m_check && !m_check(s.table, &why)) {
                s.ready = false;
                s.error = QStringLiteral("%1 загружается, но не работает: %2").arg(QString::fromLocal8Bit(s.file), why);
            }
        });
        if (!s.ready && error)
            *error = s.error;
        return s.ready ? &s.table : nullptr;
    }

    // The slot of a file, made on first use; under m_mutex, or alone.
    Slot* slot(const char* file)
    {
        for (const std::unique_ptr<Slot>& s : m_slots)
            if (s->file == file)
                return s.get();
        m_slots.push_back(std::make_unique<Slot>(file));
        return m_slots.back().get();
    }

    const char* const m_soname;
    void (*const m_start)(const Table&);
    bool (*const m_check)(const Table&, QString*);
    std::mutex m_mutex;
    std::vector<std::unique_ptr<Slot>> m_slots;
    std::atomic<Slot*> m_current{nullptr};
};

} // namespace vx
