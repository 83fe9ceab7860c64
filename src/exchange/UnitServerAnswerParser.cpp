/*
 * Turns the bytes of an XML answer into a list of messages that callers query by position, action,
 * result or group. GetAnswer hands the bytes to xml::read, whose events drive a Walk; the Walk
 * keeps a stack of open elements and fills the messages through their setters. A message is loose
 * while it is being filled and packed once its element ends, and a last pass after the walk packs
 * the rest. The Walk holds plain pointers into the list, so the list may only grow while a walk
 * runs. A failure during the walk becomes a result code instead of an exception.
 */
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

#include <stdexcept>

namespace vx {

namespace {

// Both sides of a comparison must pass through this, so that " error" and "ERROR" count as equal.
QString norm(const QString& s) { return s.trimmed().toUpper(); }

} // namespace

void AppendExchangeLog(const QString& fileName, const QByteArray& text)
{
    QFile f(DataPath(fileName));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
        return; // a diagnostic file: nothing depends on it
    const QLocale loc;
    const QDateTime now = clock().now();
    const QString stamp = loc.toString(now.date(), QLocale::ShortFormat) + u' '
        + now.time().toString(QStringLiteral("hh:mm:ss"));
    // Only the stamp is converted here; the text is already bytes and must not be encoded a second
    // time.
    f.write(codec::toCp1251(stamp) + text + QByteArrayLiteral("\r\n\r\n"));
}

// ---- TServerMessage ----

struct TServerMessage::Loose {
    // Indexed by Field. The 13 fields fit the 16 bits of the packed string's first unit; more than
    // 16 would need a wider head.
    QString values[FieldCount];
};

struct TServerMessage::Lists {
    std::vector<TServerWarningPtr> warnings;
    std::vector<TServerNoticePtr> notices;
    std::vector<TServerLinkPtr> links;
};

// The packed string: one unit with a bit for every text present, then the
// length of every text present in the order of the fields (one unit below
// 0x8000, else two: 0x8000 | the high 15 bits, then the low 16 bits), then
// the texts themselves in the same order.
namespace {

// Both the flag of a two-unit length and the first length that needs one: 32767 still fits one
// unit, 32768 takes two.
constexpr char16_t LongLength = 0x8000;
constexpr qsizetype MaxLength = 0x7FFFFFFF; // what two units can say

// Pack sizes its buffer with this, so it must agree with the way Pack writes the lengths.
qsizetype lengthUnits(qsizetype n) { return n < LongLength ? 1 : 2; }

} // namespace

// The special members are defined here because Loose and Lists are incomplete types in the header,
// and unique_ptr can delete only a complete type.
TServerMessage::TServerMessage() = default;
TServerMessage::~TServerMessage() = default;
TServerMessage::TServerMessage(TServerMessage&& other) noexcept = default;
TServerMessage& TServerMessage::operator=(TServerMessage&& other) noexcept = default;

// The texts and the lists are copied, but the lists hold shared pointers: both messages then refer
// to the same warning, notice and link objects.
TServerMessage::TServerMessage(const TServerMessage& other)
    : fPacked(other.fPacked)
    , fLoose(other.fLoose ? std::make_unique<Loose>(*other.fLoose) : nullptr)
    , fLists(other.fLists ? std::make_unique<Lists>(*other.fLists) : nullptr)
{
}

// The copy is made in full before anything is moved in, so a failed allocation leaves this message
// as it was.
TServerMessage& TServerMessage::operator=(const TServerMessage& other)
{
    if (this != &other) {
        TServerMessage copy(other);
        *this = std::move(copy);
    }
    return *this;
}

// Loose texts win over packed ones. Packed example: with only Result "ERROR" and Action "add"
// present, the units are 0x14 (bits 2 and 4), 5, 3, then "ERRORadd". Asking for FAction ends the
// loop with pos 3, before 5 and length 3, so the text starts at unit 8.
QString TServerMessage::field(Field f) const
{
    if (fLoose)
        return fLoose->values[f];
    if (fPacked.isEmpty())
        return QString();
    const char16_t* units = reinterpret_cast<const char16_t*>(fPacked.constData());
    const unsigned present = units[0];
    if (!(present & (1u << f)))
        return QString();
    qsizetype pos = 1, before = 0, length = 0;
    // The loop must run over all fields even after f is found, because pos has to end behind the
    // whole length table, where the texts begin.
    for (int i = 0; i < FieldCount; ++i) {
        if (!(present & (1u << i)))
            continue;
        qsizetype n = units[pos++];
        // A length of 70000 is stored as 0x8001, 0x1170: without the flag, 1 shifted by 16 plus
        // 4464 gives 70000 again.
        if (n & LongLength)
            n = ((n & (LongLength - 1)) << 16) | units[pos++];
        if (i < f)
            before += n;
        else if (i == f)
            length = n;
    }
    return QString(fPacked.constData() + pos + before, length);
}

void TServerMessage::setField(Field f, const QString& value)
{
    if (!fLoose) {
        auto loose = std::make_unique<Loose>();
        // All texts are read out before fLoose is set: field() looks at fLoose first and would
        // return the new, empty values otherwise.
        for (int i = 0; i < FieldCount; ++i)
            loose->values[i] = field(Field(i));
        fLoose = std::move(loose);
        fPacked = QString();
    }
    fLoose->values[f] = value;
}

void TServerMessage::Pack()
{
    // Already packed, or never filled; this makes a repeated call harmless.
    if (!fLoose)
        return;
    unsigned present = 0;
    qsizetype size = 1;
    for (int i = 0; i < FieldCount; ++i) {
        const qsizetype n = fLoose->values[i].size();
        if (n == 0)
            continue;
        // Thrown before anything is changed, so the message keeps its loose texts.
        if (n > MaxLength)
            throw std::length_error("a text of a gate message is too long");
        present |= 1u << i;
        size += lengthUnits(n) + n;
    }
    QString packed;
    // A message without texts gets an empty fPacked, which field() answers with a null QString. An
    // empty text that was set therefore also comes back as null after packing.
    if (present) {
        // The buffer starts uninitialized: the two loops below must write exactly the units
        // counted above, skipping the same empty texts.
        packed = QString(size, Qt::Uninitialized);
        auto* units = reinterpret_cast<char16_t*>(packed.data());
        qsizetype pos = 0;
        units[pos++] = char16_t(present);
        for (const QString& v : fLoose->values) {
            const qsizetype n = v.size();
            if (n == 0)
                continue;
            if (n >= LongLength) {
                units[pos++] = char16_t(LongLength | ((n >> 16) & (LongLength - 1)));
                units[pos++] = char16_t(n & 0xFFFF);
            } else {
                units[pos++] = char16_t(n);
            }
        }
        for (const QString& v : fLoose->values) {
            std::copy_n(reinterpret_cast<const char16_t*>(v.constData()), v.size(), units + pos);
            pos += v.size();
        }
    }
    // The old state is replaced only now, when the new string is complete.
    fPacked = std::move(packed);
    fLoose.reset();
}

void TServerMessage::SetGroup(const QString& area, const QString& id, const QString& name)
{
    setField(FArea, area);
    setField(FGroupId, id);
    setField(FGroupName, name);
}

TServerMessage::Lists& TServerMessage::lists()
{
    // Made on the first addition, so the counting and reading methods must allow for a null
    // fLists.
    if (!fLists)
        fLists = std::make_unique<Lists>();
    return *fLists;
}

TServerWarningPtr TServerMessage::AddWarning(const QString& id, const QString& description)
{
    auto& list = lists().warnings;
    // The list and the caller share the returned object.
    list.push_back(std::make_shared<TServerWarning>(id, description));
    return list.back();
}

TServerNoticePtr TServerMessage::AddNotice(const QString& id, const QString& description)
{
    auto& list = lists().notices;
    list.push_back(std::make_shared<TServerNotice>(id, description));
    return list.back();
}

TServerLinkPtr TServerMessage::AddLink(const QString& directLink, const QString& site)
{
    auto& list = lists().links;
    list.push_back(std::make_shared<TServerLink>(directLink, site));
    return list.back();
}

int TServerMessage::WarningsCount() const { return fLists ? int(fLists->warnings.size()) : 0; }
int TServerMessage::NoticesCount() const { return fLists ? int(fLists->notices.size()) : 0; }
int TServerMessage::LinksCount() const { return fLists ? int(fLists->links.size()) : 0; }

template <typename T>
static std::shared_ptr<T> itemAt(const std::vector<std::shared_ptr<T>>& list, int index)
{
    // The signed check comes before the cast to size_t, which would turn -1 into a huge index.
    if (index < 0 || index >= static_cast<int>(list.size()))
        return nullptr;
    return list[static_cast<size_t>(index)];
}

TServerWarningPtr TServerMessage::GetWarning(int index) const
{
    return fLists ? itemAt(fLists->warnings, index) : nullptr;
}
TServerNoticePtr TServerMessage::GetNotice(int index) const
{
    return fLists ? itemAt(fLists->notices, index) : nullptr;
}
TServerLinkPtr TServerMessage::GetLink(int index) const { return fLists ? itemAt(fLists->links, index) : nullptr; }

// ---- TServerMessages ----

TServerMessages::TServerMessages() = default;
TServerMessages::~TServerMessages() = default;

TServerMessage* TServerMessages::GetMessage(int index) const
{
    if (index < 0 || index >= MessagesCount())
        return nullptr;
    // The list hands out its messages to be filled (the callers' own answers).
    return const_cast<TServerMessage*>(&fMessages[static_cast<size_t>(index)]);
}

TServerMessage* TServerMessages::AddMessage()
{
    fMessages.emplace_back();
    // The Walk keeps this address in its open elements while further messages are added, so the
    // container must not move its elements on growth.
    return &fMessages.back();
}

bool TServerMessages::HasErrors() const
{
    for (const auto& m : fMessages)
        if (norm(m.Result()) == QLatin1String("ERROR"))
            return true;
    return false;
}

TServerMessage* TServerMessages::FindMessageByAct(const QString& act) const
{
    // Only case is ignored here: unlike the result checks, this does not trim the action. An empty
    // act finds the first message that has no action.
    for (const auto& m : fMessages)
        if (m.Action().compare(act, Qt::CaseInsensitive) == 0)
            return const_cast<TServerMessage*>(&m);
    return nullptr;
}

template <typename Pred>
bool TServerMessages::anyMessage(const QString& result, Pred pred) const
{
    // Result and condition must hold for the same message: an "ERROR" in one area and a "SUCCESS"
    // in another do not make HasResultArea("ERROR", ...) true for the second area.
    const QString r = norm(result);
    for (const auto& m : fMessages)
        if (norm(m.Result()) == r && pred(m))
            return true;
    return false;
}

bool TServerMessages::HasResultArea(const QString& result, const QString& area) const
{
    return anyMessage(result, [&](const TServerMessage& m) { return norm(m.Group().Area()) == norm(area); });
}

bool TServerMessages::HasResultNotArea(const QString& result, const QString& area) const
{
    // Not the negation of HasResultArea: with errors in two areas both are true, and with no
    // message of that result both are false. A message without a group has an empty area and so
    // differs from every non-blank one.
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
            // Ids start at 1 and are never reused, so a marker of 0 means no such container yet,
            // and the marker of an ended element matches no later one.
            entry.id = ++m_lastId;
            entry.name = name;
            entry.attributes = attributes;
            if (!m_open.empty()) {
                // Content belongs to the message of the enclosing element. After a message ends,
                // its siblings therefore fall back to what surrounds it, which is no message
                // directly under the root.
                entry.current = m_open.back().current;
                m_open.back().textOnly = false;
            }
            // The root node itself is not tried as a message or field, and elements before it are
            // only tracked on the stack.
            if (!m_rootSeen) {
                m_rootSeen = named(name, "vxanswer");
            } else {
                if (named(name, "message")) {
                    entry.current = m_owner.AddMessage();
                    entry.created = entry.current;
                    // Never reset: a field element placed after a finished message, outside any
                    // other, is still tried, finds no current message and stops the walk.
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
            // Taken off the stack first, so that the entry stays usable while the parent is
            // already the innermost element again.
            const Open entry = std::move(m_open.back());
            m_open.pop_back();
            // Text fields: elements holding nothing but text. Whether an
            // element does is known at its end; nothing inside it was read.
            if (entry.rules && entry.textOnly) {
                // For <item_id>345</item_id> the collected text "345" goes to SetItem_id of the
                // inherited message. An empty element such as <code/> sets an empty text, and a
                // repeated element overwrites the earlier value.
                for (const auto& f : kTextFields) {
                    if (named(entry.name, f.name))
                        rule(
                            entry.current, [&](TServerMessage& m) { (m.*f.set)(entry.text); },
                            [&](TServerMessage& m) { (m.*f.set)(QString()); });
                }
            }
            // Nothing inside a message's element is read after its end.
            if (entry.created)
                entry.created->Pack();
        });
    }

    void leaf(xml::NodeKind kind, const QString& name, const QString& value) override
    {
        if (m_stopped || m_open.empty())
            return;
        guard([&] {
            Open& parent = m_open.back();
            if (kind == xml::NodeKind::Text) {
                // Appended, not assigned, so text that arrives in several pieces is joined.
                parent.text += value;
                return;
            }
            // Whatever is not text disqualifies the enclosing element as a text field.
            parent.textOnly = false;
            if (kind != xml::NodeKind::CData && kind != xml::NodeKind::ProcessingInstruction)
                return;
            if (!m_rootSeen) {
                m_rootSeen = named(name, "vxanswer");
                return;
            }
            TServerMessage* current = parent.current;
            if (named(name, "message")) {
                // This message is current for this node alone: no open element refers to it, so no
                // element end packs it and the final pass in GetAnswer does.
                current = m_owner.AddMessage();
                m_messageSeen = true;
            }
            // A processing instruction can act as the root or begin a message, but only CDATA
            // supplies a field.
            if (!m_messageSeen || kind != xml::NodeKind::CData)
                return;
            // A CDATA section directly inside the current container of a name.
            if (parent.id == m_markers[Group]) {
                rule(
                    current,
                    [&](TServerMessage& m) {
                        // With either attribute absent the group stays as it was; an attribute
                        // that is present but empty is accepted.
                        if (parent.has("area") && parent.has("id"))
                            m.SetGroup(parent.attribute("area"), parent.attribute("id"), value);
                    },
                    [](TServerMessage& m) { m.SetGroup(QString(), QString(), QString()); });
            }
            // Single texts are replaced by each further section, so the last one in the element
            // wins.
            if (parent.id == m_markers[Text])
                rule(
                    current, [&](TServerMessage& m) { m.SetText(value); },
                    [](TServerMessage& m) { m.SetText(QString()); });
            if (parent.id == m_markers[FullText])
                rule(
                    current, [&](TServerMessage& m) { m.SetDetailText(value); },
                    [](TServerMessage& m) { m.SetDetailText(QString()); });
            // Lists grow instead: two sections inside one <warning id="w1"> give two warnings with
            // the id w1.
            if (parent.id == m_markers[Warning])
                rule(current, [&](TServerMessage& m) { m.AddWarning(shared(parent.attribute("id")), shared(value)); });
            if (parent.id == m_markers[Notice])
                rule(current, [&](TServerMessage& m) { m.AddNotice(shared(parent.attribute("id")), shared(value)); });
            // The order is reversed compared with warnings and notices: the section's value comes
            // first, the attribute second.
            if (parent.id == m_markers[Link])
                rule(current, [&](TServerMessage& m) { m.AddLink(shared(value), shared(parent.attribute("site"))); });
            if (parent.id == m_markers[TechInfo])
                rule(
                    current, [&](TServerMessage& m) { m.SetTechInfo(value); },
                    [](TServerMessage& m) { m.SetTechInfo(QString()); });
            if (parent.id == m_markers[DebugInfo])
                rule(
                    current, [&](TServerMessage& m) { m.SetDebugInfo(value); },
                    [](TServerMessage& m) { m.SetDebugInfo(QString()); });
        });
    }

private:
    enum Marker { Group, Text, FullText, Warning, Notice, Link, TechInfo, DebugInfo, MarkerCount };

    struct TextField {
        const char* name;
        void (TServerMessage::*set)(const QString&);
    };
    // A further plain text field needs only a line here, provided its setter has this signature.
    static constexpr TextField kTextFields[] = {
        {"invnn", &TServerMessage::SetInvnn},   {"item_id", &TServerMessage::SetItem_id},
        {"result", &TServerMessage::SetResult}, {"code", &TServerMessage::SetCode},
        {"action", &TServerMessage::SetAction}, {"datetime", &TServerMessage::SetDateTime},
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
        TServerMessage* created = nullptr; // the message it began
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
        // Gives a null string for an absent attribute, so has() is needed to tell absent from
        // empty. Attribute names, unlike element names, are matched with case.
        QString attribute(const char* n) const
        {
            for (const auto& a : attributes)
                if (a.first == QLatin1String(n))
                    return a.second;
            return QString();
        }
    };

    // An answer repeats the same short values in message after message (a
    // warning's id and text, a link's site): equal values share one string,
    // so that many warnings cost little more than their different texts.
    QString shared(const QString& value)
    {
        // Long texts are returned as they are, without the cost of hashing and keeping them.
        if (value.size() > 80)
            return value;
        const auto known = m_values.constFind(value);
        if (known != m_values.cend())
            return *known;
        // The cap bounds the set at 4096 strings of up to 80 units. Beyond it, known values are
        // still shared and new ones pass through unshared.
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
            // A setter may fail halfway, as when a group has its area but not yet its name;
            // clearing leaves no half-set field.
            apply(*current);
        } catch (...) {
            clear(*current);
            m_stopped = true;
        }
    }
    template <typename Apply>
    void rule(TServerMessage* current, Apply&& apply)
    {
        // Nothing to clear for the lists: an item that could not be added is not in them.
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
    // The innermost element is last; every started element pushes one entry and its end pops it.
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
        // Assumed until the walk has ended well, so that an early exit by exception cannot report
        // success.
        result = AnswerUnreadable;
        try {
            Walk walk(*this);
            if (!xml::read(data, walk)) {
                // Not XML: nothing of it counts.
                fMessages.clear();
            } else {
                // After a stopped walk the messages read so far stay in the list, although the
                // result says unreadable; callers must check the result first.
                result = walk.Stopped() ? AnswerUnreadable : AnswerRead;
            }
            // What a stopped walk left unfinished is kept as compactly.
            for (TServerMessage& m : fMessages)
                m.Pack();
        } catch (...) {
            result = AnswerUnreadable;
        }
    }
    // Writes an entry that holds nothing but the time stamp, ahead of the verdict.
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
    // Goes through the other overload, so that the log also records the empty answer.
    if (!Data)
        return GetAnswer(QByteArray());
    if (!Data->isOpen() && !Data->open(QIODevice::ReadOnly))
        return GetAnswer(QByteArray());
    // A buffer's bytes are shared, not copied: an answer of many megabytes
    // is held once.
    auto* buffer = qobject_cast<QBuffer*>(Data);
    if (buffer && buffer->isReadable()) {
        // Leaves the position at the start, as the general path below does for devices that can
        // seek.
        buffer->seek(0);
        return GetAnswer(buffer->data());
    }
    // A sequential device cannot seek, so it is read from where it stands.
    if (!Data->isSequential())
        Data->seek(0);
    const QByteArray bytes = Data->readAll();
    if (!Data->isSequential())
        Data->seek(0);
    return GetAnswer(bytes);
}

} // namespace vx
