#pragma once
// The program's modal message boxes: the general skinned box and the yes/no
// box of the ad commands. Every call goes through a MessageService so that
// tests answer the boxes without a modal window.

#include <QDialog>
#include <QList>
#include <QString>

#include <optional>
#include <cstdint>
#include <functional>
#include <initializer_list>

class QLabel;
class QPushButton;

namespace vx {

enum TMsgDlgType { ftWarning = 0, ftError = 1, ftInformation = 2, ftConfirmation = 3, ftCustom = 4 };

enum TMsgDlgBtn {
    bYes = 0, bNo = 1, bOK = 2, bCancel = 3, bAbort = 4, bRetry = 5,
    bIgnore = 6, bAll = 7, bNoToAll = 8, bYesToAll = 9, bHelp = 10
};

// A set of buttons held as a 16-bit mask, bit n for the button of value n.
class TMsgDlgButtons {
public:
    constexpr TMsgDlgButtons() = default;
    constexpr TMsgDlgButtons(std::initializer_list<TMsgDlgBtn> buttons)
    {
        for (TMsgDlgBtn b : buttons)
            m_mask = static_cast<uint16_t>(m_mask | (1u << b));
    }
    static constexpr TMsgDlgButtons fromMask(uint16_t mask)
    {
        TMsgDlgButtons r;
        r.m_mask = mask;
        return r;
    }
    constexpr bool contains(TMsgDlgBtn b) const { return (m_mask >> b) & 1u; }
    constexpr uint16_t mask() const { return m_mask; }
    constexpr bool operator==(const TMsgDlgButtons&) const = default;

private:
    uint16_t m_mask = 0;
};

// Modal results as the boxes return them.
enum ModalResult {
    mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5,
    mrYes = 6, mrNo = 7, mrAll = 12, mrNoToAll = 13, mrYesToAll = 14
};

// Where the boxes go. The program installs the window-showing service at
// start-up; tests install a scripted one.
class MessageService {
public:
    virtual ~MessageService() = default;
    virtual int messageDlg(const QString& message, TMsgDlgType type, TMsgDlgButtons buttons) = 0;
    // The same box with the button Enter presses named (where a reflexive
    // Enter must not say yes).
    virtual int messageDlgWithDefault(const QString& message, TMsgDlgType type, TMsgDlgButtons buttons,
        TMsgDlgBtn defaultButton)
    {
        (void)defaultButton;
        return messageDlg(message, type, buttons);
    }
    // The yes/no box: 1 for yes, 7 for no.
    virtual int yesNo(const QString& mode, const QString& text) = 0;
};

// The service in use; never null (the window-showing one by default).
MessageService& messages();
// Installs a service (not owned); nullptr restores the window-showing one.
void setMessageService(MessageService* service);

// The general message box; returns the modal result of the button pressed.
int SkinMessageDlg(const QString& message, TMsgDlgType type, TMsgDlgButtons buttons);
// The same, Enter pressing defaultButton (else OK, Yes or Retry, the first
// the box has).
int SkinMessageDlg(const QString& message, TMsgDlgType type, TMsgDlgButtons buttons, TMsgDlgBtn defaultButton);

// The window of the general message box. Its controls are laid out by
// CreateMessageForm from the message and the chosen buttons.
class TMessageForm : public QDialog {
    Q_OBJECT
public:
    explicit TMessageForm(QWidget* parent = nullptr);

    // What Ctrl+C puts on the clipboard: caption, message and button captions
    // between lines of hyphens.
    QString CopyText() const;

public slots:
    // Closing the box other than with a button gives mrCancel.
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    friend TMessageForm* CreateMessageForm(const QString&, TMsgDlgType, TMsgDlgButtons, std::optional<TMsgDlgBtn>);
    QLabel* fMessage = nullptr;
    QList<QPushButton*> fButtons;         // left to right
    QPushButton* fCancelButton = nullptr; // the button Escape presses, if any
};

// Builds the general box without showing it; the caller owns the window.
TMessageForm* CreateMessageForm(const QString& message, TMsgDlgType type, TMsgDlgButtons buttons,
    std::optional<TMsgDlgBtn> defaultButton = std::nullopt);

} // namespace vx
