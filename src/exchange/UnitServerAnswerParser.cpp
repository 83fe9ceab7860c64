#include "exchange/UnitServerAnswerParser.h"

#include "platform/Clock.h"
#include "platform/Codec.h"
#include "platform/Paths.h"
#include "platform/Xml.h"

#include <QBuffer>
#include <QFile>
#include <QIODevice>
#include <QLocale>
#include <QSet>

namespace vx {

namespace {

QString norm(const QString& s) { return s.trimmed().toUpper(); }

} // namespace

void AppendExchangeLog(const QString& fileName, const QByteArray& text)
{
    QFile f(ProgramPath(fileName));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
        return; // a diagnostic file: nothing depends on it
    const QLocale loc;
    const QDateTime now = clock().now();
    const QString stamp = loc.toString(now.date(), QLocale::ShortFormat) + u' '
        + now.time().toString(QStringLiteral("hh:mm:ss"));
    f.write(codec::toCp1251(stamp) + text + QByteArrayLiteral("\r\n\r\n"));
}

TServerWarningPtr TServerMessage::AddWarning(const QString& id, const QString& description)
{
    fWarnings.push_back(std::make_shared<TServerWarning>(id, description));
    return fWarnings.back();
}

TServerNoticePtr TServerMessage::AddNotice(const QString& id, const QString& description)
{
    fNotices.push_back(std::make_shared<TServerNotice>(id, description));
    return fNotices.back();
}

TServerLinkPtr TServerMessage::AddLink(const QString& directLink, const QString& site)
{
    fLinks.push_back(std::make_shared<TServerLink>(directLink, site));
    return fLinks.back();
}

template <typename T>
static std::shared_ptr<T> itemAt(const std::vector<std::shared_ptr<T>>& list, int index)
{
    if (index < 0 || index >= static_cast<int>(list.size()))
        return nullptr;
    return list[static_cast<size_t>(index)];
}

TServerWarningPtr TServerMessage::GetWarning(int index) const { return itemAt(fWarnings, index); }
TServerNoticePtr TServerMessage::GetNotice(int index) const { return itemAt(fNotices, index); }
TServerLinkPtr TServerMessage::GetLink(int index) const { return itemAt(fLinks, index); }

TServerMessages::TServerMessages() = default;
TServerMessages::~TServerMessages() = default;

TServerMessage* TServerMessages::GetMessage(int index) const
{
    if (index < 0 || index >= MessagesCount())
        return nullptr;
    return fMessages[static_cast<size_t>(index)].get();
}

TServerMessage* TServerMessages::AddMessage()
{
    fMessages.push_back(std::make_unique<TServerMessage>());
    return fMessages.back().get();
}

bool TServerMessages::HasErrors() const
{
    for (const auto& m : fMessages)
        if (norm(m->Result) == QLatin1String("ERROR"))
            return true;
    return false;
}

TServerMessage* TServerMessages::FindMessageByAct(const QString& act) const
{
    for (const auto& m : fMessages)
        if (m->Action.compare(act, Qt::CaseInsensitive) == 0)
            return m.get();
    return nullptr;
}

template <typename Pred>
bool TServerMessages::anyMessage(const QString& result, Pred pred) const
{
    const QString r = norm(result);
    for (const auto& m : fMessages)
        if (norm(m->Result) == r && pred(*m))
            return true;
    return false;
}

bool TServerMessages::HasResultArea(const QString& result, const QString& area) const
{
    return anyMessage(result, [&](const TServerMessage& m) { return norm(m.Group().Area()) == norm(area); });
}

bool TServerMessages::HasResultNotArea(const QString& result, const QString& area) const
{
    return anyMessage(result, [&](const TServerMessage& m) { return norm(m.Group().Area()) != norm(area); });
}

bool TServerMessages::HasResultId(const QString& result, const QString& id) const
{
    return anyMessage(result, [&](const TServerMessage& m) { return norm(m.Group().Id()) == norm(id); });
}

bool TServerMessages::HasResultNotId(const QString& result, const QString& id) const
{
    return anyMessage(result, [&](const TServerMessage& m) { return norm(m.Group().Id()) != norm(id); });
}

void TServerMessages::Log(const QByteArray& text) const
{
    if (WriteLog)
        AppendExchangeLog(QStringLiteral("xml_log.txt"), text);
}

// The walk over the answer, event by event: the answer root is the first
// "vxanswer" node; after it every "message" node starts a message that is
// the current one for everything inside it; once a message has begun, every
// element and CDATA section is tried against the field rules. A field with no
// current message stops the walk and makes the answer unreadable.
class TServerMessages::Walk : public xml::Handler {
public:
    explicit Walk(TServerMessages& owner) : m_owner(owner) {}

    // The walk stopped at a field it could not place.
    bool Stopped() const { return m_stopped; }

    void startElement(const QString& name, const QList<QPair<QString, QString>>& attributes) override
    {
        if (m_stopped)
            return;
        guard([&] {
            Open entry;
            entry.id = ++m_lastId;
            entry.name = name;
            entry.attributes = attributes;
            if (!m_open.empty()) {
                entry.current = m_open.back().current;
                m_open.back().textOnly = false;
            }
            if (!m_rootSeen) {
                m_rootSeen = named(name, "vxanswer");
            } else {
                if (named(name, "message")) {
                    entry.current = m_owner.AddMessage();
                    m_messageSeen = true;
                }
                if (m_messageSeen) {
                    entry.rules = true;
                    for (const auto& c : kContainers)
                        if (named(name, c.name))
                            m_markers[c.marker] = entry.id;
                }
            }
            m_open.push_back(std::move(entry));
        });
    }

    void endElement() override
    {
        if (m_stopped || m_open.empty())
            return;
        guard([&] {
            const Open entry = std::move(m_open.back());
            m_open.pop_back();
            // Text fields: elements holding nothing but text. Whether an
            // element does is known at its end; nothing inside it was read.
            if (!entry.rules || !entry.textOnly)
                return;
            for (const auto& f : kTextFields) {
                if (named(entry.name, f.name))
                    rule(
                        entry.current, [&](TServerMessage& m) { m.*f.field = shared(entry.text); },
                        [&](TServerMessage& m) { m.*f.field = QString(); });
            }
        });
    }

    void leaf(xml::NodeKind kind, const QString& name, const QString& value) override
    {
        if (m_stopped || m_open.empty())
            return;
        guard([&] {
            Open& parent = m_open.back();
            if (kind == xml::NodeKind::Text) {
                parent.text += value;
                return;
            }
            parent.textOnly = false;
            if (kind != xml::NodeKind::CData && kind != xml::NodeKind::ProcessingInstruction)
                return;
            if (!m_rootSeen) {
                m_rootSeen = named(name, "vxanswer");
                return;
            }
            TServerMessage* current = parent.current;
            if (named(name, "message")) {
                current = m_owner.AddMessage();
                m_messageSeen = true;
            }
            if (!m_messageSeen || kind != xml::NodeKind::CData)
                return;
            // A CDATA section directly inside the current container of a name.
            if (parent.id == m_markers[Group]) {
                rule(
                    current,
                    [&](TServerMessage& m) {
                        if (parent.has("area") && parent.has("id"))
                            m.SetGroup(shared(parent.attribute("area")), shared(parent.attribute("id")), shared(value));
                    },
                    [](TServerMessage& m) { m.SetGroup(QString(), QString(), QString()); });
            }
            if (parent.id == m_markers[Text])
                rule(
                    current, [&](TServerMessage& m) { m.Text = shared(value); },
                    [](TServerMessage& m) { m.Text.clear(); });
            if (parent.id == m_markers[FullText])
                rule(
                    current, [&](TServerMessage& m) { m.DetailText = shared(value); },
                    [](TServerMessage& m) { m.DetailText.clear(); });
            if (parent.id == m_markers[Warning])
                rule(current, [&](TServerMessage& m) { m.AddWarning(shared(parent.attribute("id")), shared(value)); });
            if (parent.id == m_markers[Notice])
                rule(current, [&](TServerMessage& m) { m.AddNotice(shared(parent.attribute("id")), shared(value)); });
            if (parent.id == m_markers[Link])
                rule(current, [&](TServerMessage& m) { m.AddLink(shared(value), shared(parent.attribute("site"))); });
            if (parent.id == m_markers[TechInfo])
                rule(
                    current, [&](TServerMessage& m) { m.TechInfo = value; },
                    [](TServerMessage& m) { m.TechInfo.clear(); });
            if (parent.id == m_markers[DebugInfo])
                rule(
                    current, [&](TServerMessage& m) { m.DebugInfo = value; },
                    [](TServerMessage& m) { m.DebugInfo.clear(); });
        });
    }

private:
    enum Marker { Group, Text, FullText, Warning, Notice, Link, TechInfo, DebugInfo, MarkerCount };

    struct TextField {
        const char* name;
        QString TServerMessage::*field;
    };
    static constexpr TextField kTextFields[] = {
        {"invnn", &TServerMessage::Invnn},   {"item_id", &TServerMessage::Item_id},
        {"result", &TServerMessage::Result}, {"code", &TServerMessage::Code},
        {"action", &TServerMessage::Action}, {"datetime", &TServerMessage::DateTime},
    };
    struct Container {
        const char* name;
        Marker marker;
    };
    static constexpr Container kContainers[] = {
        {"group", Group},     {"text", Text},         {"fulltext", FullText}, {"warning", Warning},
        {"notice", Notice},   {"link", Link},         {"techinfo", TechInfo}, {"debuginfo", DebugInfo},
    };

    // An element not yet ended.
    struct Open {
        quint64 id = 0;
        QString name;
        QList<QPair<QString, QString>> attributes;
        TServerMessage* current = nullptr; // the message its content belongs to
        bool rules = false;                // begun after the first message
        bool textOnly = true;              // nothing but text inside so far
        QString text;

        bool has(const char* n) const
        {
            for (const auto& a : attributes)
                if (a.first == QLatin1String(n))
                    return true;
            return false;
        }
        QString attribute(const char* n) const
        {
            for (const auto& a : attributes)
                if (a.first == QLatin1String(n))
                    return a.second;
            return QString();
        }
    };

    // An answer repeats the same short values in message after message
    // ("SUCCESS", "add", "main", a section's name, a warning's id): equal
    // values share one string, so that many messages cost little more than
    // their different texts.
    QString shared(const QString& value)
    {
        if (value.size() > 80)
            return value;
        const auto known = m_values.constFind(value);
        if (known != m_values.cend())
            return *known;
        if (m_values.size() < 4096)
            m_values.insert(value);
        return value;
    }

    static bool named(const QString& name, const char* expected)
    {
        return name.compare(QLatin1String(expected), Qt::CaseInsensitive) == 0;
    }

    // Runs one rule on the current message; a rule that fails clears its
    // field and stops the walk, as does a field with no current message.
    template <typename Apply, typename Clear>
    void rule(TServerMessage* current, Apply&& apply, Clear&& clear)
    {
        if (!current) {
            m_stopped = true;
            return;
        }
        try {
            apply(*current);
        } catch (...) {
            clear(*current);
            m_stopped = true;
        }
    }
    template <typename Apply>
    void rule(TServerMessage* current, Apply&& apply)
    {
        rule(current, std::forward<Apply>(apply), [](TServerMessage&) {});
    }

    // Nothing may leave a handler towards the XML library: a failure stops
    // the walk and makes the answer unreadable.
    template <typename F>
    void guard(F&& f)
    {
        try {
            f();
        } catch (...) {
            m_stopped = true;
        }
    }

    TServerMessages& m_owner;
    std::vector<Open> m_open;
    QSet<QString> m_values;
    quint64 m_lastId = 0;
    quint64 m_markers[MarkerCount] = {};
    bool m_rootSeen = false;
    bool m_messageSeen = false;
    bool m_stopped = false;
};

int TServerMessages::GetAnswer(const QByteArray& data)
{
    int result = AnswerEmpty;
    if (!data.isEmpty()) {
        Log(data);
        result = AnswerUnreadable;
        try {
            Walk walk(*this);
            if (!xml::read(data, walk)) {
                // Not XML: nothing of it counts.
                fMessages.clear();
            } else {
                result = walk.Stopped() ? AnswerUnreadable : AnswerRead;
            }
        } catch (...) {
            result = AnswerUnreadable;
        }
    }
    Log(QByteArray());
    switch (result) {
    case AnswerRead: Log(QByteArrayLiteral("Answer parsed successfully")); break;
    case AnswerUnreadable: Log(QByteArrayLiteral("Incorrect answer")); break;
    default: Log(QByteArrayLiteral("Empty answer")); break;
    }
    return result;
}

int TServerMessages::GetAnswer(QIODevice* Data)
{
    if (!Data)
        return GetAnswer(QByteArray());
    if (!Data->isOpen() && !Data->open(QIODevice::ReadOnly))
        return GetAnswer(QByteArray());
    // A buffer's bytes are shared, not copied: an answer of many megabytes
    // is held once.
    auto* buffer = qobject_cast<QBuffer*>(Data);
    if (buffer && buffer->isReadable()) {
        buffer->seek(0);
        return GetAnswer(buffer->data());
    }
    if (!Data->isSequential())
        Data->seek(0);
    const QByteArray bytes = Data->readAll();
    if (!Data->isSequential())
        Data->seek(0);
    return GetAnswer(bytes);
}

} // namespace vx
