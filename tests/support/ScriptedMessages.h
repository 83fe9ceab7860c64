#pragma once
// A message service for tests: records every box and answers from a script,
// so no test ever waits on a modal window. Installed for its lifetime.
#include "mainwindow/MyDialogs.h"

#include <QList>
#include <QString>

namespace vxtest {

struct ShownMessage {
    QString text;
    vx::TMsgDlgType type;
    vx::TMsgDlgButtons buttons;
    // The button Enter presses, where the box names one.
    std::optional<vx::TMsgDlgBtn> defaultButton;
};

class ScriptedMessages : public vx::MessageService {
public:
    ScriptedMessages() { vx::setMessageService(this); }
    ~ScriptedMessages() override { vx::setMessageService(nullptr); }

    // Answers given in order; when the script runs out, boxes answer OK (1)
    // and the yes/no box answers yes (1).
    QList<int> answers;
    QList<ShownMessage> shown;
    QList<QPair<QString, QString>> questions; // yes/no box: mode, text

    int messageDlg(const QString& message, vx::TMsgDlgType type, vx::TMsgDlgButtons buttons) override
    {
        shown.append({message, type, buttons, std::nullopt});
        return answers.isEmpty() ? vx::mrOk : answers.takeFirst();
    }
    int messageDlgWithDefault(const QString& message, vx::TMsgDlgType type, vx::TMsgDlgButtons buttons,
        vx::TMsgDlgBtn defaultButton) override
    {
        const int answer = messageDlg(message, type, buttons);
        shown.last().defaultButton = defaultButton;
        return answer;
    }
    int yesNo(const QString& mode, const QString& text) override
    {
        questions.append({mode, text});
        return answers.isEmpty() ? 1 : answers.takeFirst();
    }
    QStringList texts() const
    {
        QStringList t;
        for (const auto& m : shown)
            t << m.text;
        return t;
    }
};

} // namespace vxtest
