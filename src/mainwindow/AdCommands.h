#pragma once
// The toolbar's commands on ads. Each takes the section of the active tab
// page; the main window's click handlers only pass it on.
//
// Adding, editing and sending open dialogs through the opener tables below,
// which the ad dialogs fill in as they come; until then an opener shows the
// dialog's window as the window table has it.
#include <QString>
#include <array>
#include <functional>

#include "sections/Catalogue.h"

namespace vx {

using NoticeOpener = std::function<void()>;
// Per section, the new-ad and the edit openers.
extern std::array<NoticeOpener, SectionCount> NewNoticeOpeners;
extern std::array<NoticeOpener, SectionCount> EditNoticeOpeners;
// The send dialog.
extern NoticeOpener SendNoticesOpener;
// Puts the default openers (window table) back.
void ResetNoticeOpeners();

// The ad table the delete command names for a section's page.
QString DeleteTableOfSection(int section);

// "Добавить объявление": the right "adv_add", then the section's new-ad opener.
void AddNoticeCommand(int section);
// "Редактировать": the section's edit opener (the dialog's save tests the right).
void EditNoticeCommand(int section);
// "Продано" / "Возврат": the right "adv_edit"; a "0" ad is marked sold, any
// other readable value unsold; an unreadable row is left alone.
void SeldNoticeCommand(int section);
// "Удалить": the right "adv_del", then the marked delete of the selected ad.
void DeleteNoticeCommand(int section);
// "Выгрузить в интернет": the right "adv_send_to_tornavel", then the send dialog.
void SendNoticesCommand();
// "Перенести данные": constructor sets into cars, half-cuts into cars for
// parts; nothing for any other section.
void TransferDataCommand(int section);

} // namespace vx
