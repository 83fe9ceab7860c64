#pragma once
// The gate's XML answer "vxanswer": one message per item the gate speaks of,
// each with its result, the ad's number on the site, texts for the user, the
// billing JSON, and lists of warnings, notices and links.
//
//   <vxanswer>
//     <message>
//       <invnn>12</invnn> <item_id>345</item_id> <result>SUCCESS</result>
//       <code/> <action>add</action> <datetime>2024-03-05 10:20:30</datetime>
//       <group area="auto" id="main"><![CDATA[Автомобили]]></group>
//       <text><![CDATA[...]]></text> <fulltext><![CDATA[...]]></fulltext>
//       <warning id="w1"><![CDATA[...]]></warning> <notice id="n1">...</notice>
//       <link site="tornavel"><![CDATA[http://...]]></link>
//       <techinfo><![CDATA[{json}]]></techinfo> <debuginfo>...</debuginfo>
//     </message>
//   </vxanswer>
//
// Element names are matched without regard to case.
#include <QByteArray>
#include <QString>

#include <deque>
#include <memory>
#include <vector>

class QIODevice;

namespace vx {

class TServerWarning {
public:
    TServerWarning(const QString& id, const QString& description) : fId(id), fDescription(description) {}
    const QString& Id() const { return fId; }
    const QString& Description() const { return fDescription; }

private:
    QString fId;
    QString fDescription;
};

class TServerNotice {
public:
    TServerNotice(const QString& id, const QString& description) : fId(id), fDescription(description) {}
    const QString& Id() const { return fId; }
    const QString& Description() const { return fDescription; }

private:
    QString fId;
    QString fDescription;
};

class TServerLink {
public:
    TServerLink(const QString& directLink, const QString& site) : fSite(site), fDirectLink(directLink) {}
    const QString& Site() const { return fSite; }
    const QString& DirectLink() const { return fDirectLink; }

private:
    QString fSite;
    QString fDirectLink;
};

// Warnings, notices and links are shared with whoever takes them over (the
// details of a status line) and live as long as their last holder.
using TServerWarningPtr = std::shared_ptr<TServerWarning>;
using TServerNoticePtr = std::shared_ptr<TServerNotice>;
using TServerLinkPtr = std::shared_ptr<TServerLink>;

class TMessageGroup {
public:
    TMessageGroup() = default;
    TMessageGroup(const QString& area, const QString& id, const QString& name) : fArea(area), fId(id), fName(name) {}
    const QString& Id() const { return fId; }
    void setId(const QString& id) { fId = id; }
    const QString& Area() const { return fArea; }
    const QString& Name() const { return fName; }

private:
    QString fArea;
    QString fId; // "main" for the ad itself
    QString fName;
};

// One message of the answer. An answer may hold hundreds of thousands of
// them, so a message read from an answer keeps all its texts in one string
// (a short table of lengths, then the texts one after the other; an empty
// text takes no room) and makes each text when it is asked for. A message
// being filled keeps its texts one by one until it is packed.
class TServerMessage {
public:
    TServerMessage();
    ~TServerMessage();
    TServerMessage(const TServerMessage& other);
    TServerMessage& operator=(const TServerMessage& other);
    TServerMessage(TServerMessage&& other) noexcept;
    TServerMessage& operator=(TServerMessage&& other) noexcept;

    QString Invnn() const { return field(FInvnn); }         // local id of the ad
    QString Item_id() const { return field(FItemId); }      // the ad's number on the site
    QString Result() const { return field(FResult); }       // "SUCCESS" or "ERROR"
    QString Code() const { return field(FCode); }
    QString Action() const { return field(FAction); }       // "add", "update", "del", "account", "detail"
    QString DateTime() const { return field(FDateTime); }   // "yyyy-mm-dd hh:nn:ss"
    QString Text() const { return field(FText); }
    QString DetailText() const { return field(FDetailText); }
    QString TechInfo() const { return field(FTechInfo); }
    QString DebugInfo() const { return field(FDebugInfo); }
    void SetInvnn(const QString& v) { setField(FInvnn, v); }
    void SetItem_id(const QString& v) { setField(FItemId, v); }
    void SetResult(const QString& v) { setField(FResult, v); }
    void SetCode(const QString& v) { setField(FCode, v); }
    void SetAction(const QString& v) { setField(FAction, v); }
    void SetDateTime(const QString& v) { setField(FDateTime, v); }
    void SetText(const QString& v) { setField(FText, v); }
    void SetDetailText(const QString& v) { setField(FDetailText, v); }
    void SetTechInfo(const QString& v) { setField(FTechInfo, v); }
    void SetDebugInfo(const QString& v) { setField(FDebugInfo, v); }

    // Never missing: a new message has an empty group.
    TMessageGroup Group() const { return TMessageGroup(field(FArea), field(FGroupId), field(FGroupName)); }
    void SetGroup(const QString& area, const QString& id, const QString& name);

    TServerWarningPtr AddWarning(const QString& id, const QString& description);
    TServerNoticePtr AddNotice(const QString& id, const QString& description);
    TServerLinkPtr AddLink(const QString& directLink, const QString& site);

    int WarningsCount() const;
    int NoticesCount() const;
    int LinksCount() const;
    // nullptr outside the list.
    TServerWarningPtr GetWarning(int index) const;
    TServerNoticePtr GetNotice(int index) const;
    TServerLinkPtr GetLink(int index) const;

    // Puts the texts into their one string (done for the messages read from
    // an answer); setting a text afterwards unpacks them again. A text of
    // 2^31 units or more throws std::length_error.
    void Pack();

private:
    enum Field {
        FInvnn, FItemId, FResult, FCode, FAction, FDateTime, FText, FDetailText, FTechInfo, FDebugInfo,
        FArea, FGroupId, FGroupName, FieldCount
    };
    struct Loose; // the texts one by one
    struct Lists; // warnings, notices and links; absent while there are none

    QString field(Field f) const;
    void setField(Field f, const QString& value);
    Lists& lists();

    QString fPacked;
    std::unique_ptr<Loose> fLoose;
    std::unique_ptr<Lists> fLists;
};

class TServerMessages {
public:
    // Results of GetAnswer.
    static constexpr int AnswerRead = 0;
    static constexpr int AnswerUnreadable = 3;
    static constexpr int AnswerEmpty = 4;

    TServerMessages();
    ~TServerMessages();
    TServerMessages(const TServerMessages&) = delete;
    TServerMessages& operator=(const TServerMessages&) = delete;

    // Log every answer to "xml_log.txt" in the data folder.
    bool WriteLog = false;

    // Reads the answer from the device's start: 0 read (also without a
    // "vxanswer" or a message), 3 not readable XML or a broken answer, 4 no
    // device or no bytes. One object reads one answer.
    int GetAnswer(QIODevice* Data);
    int GetAnswer(const QByteArray& data);

    int MessagesCount() const { return static_cast<int>(fMessages.size()); }
    // nullptr outside the list.
    TServerMessage* GetMessage(int index) const;
    TServerMessage* AddMessage();

    // Some message's trimmed, upper-cased Result is "ERROR".
    bool HasErrors() const;
    // The first message whose Action equals act without regard to case.
    TServerMessage* FindMessageByAct(const QString& act) const;
    // Some message with that result (trimmed, any case) whose group area or
    // id equals (or, for the "Not" forms, differs from) the value.
    bool HasResultArea(const QString& result, const QString& area) const;
    bool HasResultNotArea(const QString& result, const QString& area) const;
    bool HasResultId(const QString& result, const QString& id) const;
    bool HasResultNotId(const QString& result, const QString& id) const;

private:
    class Walk; // reads the answer's events into the messages
    void Log(const QByteArray& text) const;
    template <typename Pred>
    bool anyMessage(const QString& result, Pred pred) const;

    // A deque: a message stays where it is while more are added.
    std::deque<TServerMessage> fMessages;
};

// Appends one entry to a log file of the exchange in the program folder: the
// local date and time directly followed by the text, then two line breaks, so
// that an empty line separates the entries. The text's bytes are written as
// given.
void AppendExchangeLog(const QString& fileName, const QByteArray& text);

} // namespace vx
