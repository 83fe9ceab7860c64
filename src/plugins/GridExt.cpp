#include "plugins/GridExt.h"

namespace vx {

struct TGridExt::Private {};

TGridExt::TGridExt(QObject* parent) : QObject(parent), d(std::make_unique<Private>()) {}
TGridExt::~TGridExt() = default;

int TGridExt::RealcolCount() const { return 0; }
TVColumn* TGridExt::Column(int index) { return nullptr; }
const TVColumn* TGridExt::Column(int index) const { return nullptr; }
TVColumn* TGridExt::AddColumn() { return nullptr; }
TVColumn* TGridExt::InsertColumn(int index) { return nullptr; }
void TGridExt::SetFieldName(int column, const QString& field) {}
void TGridExt::SetColumnVisible(int column, bool visible) {}
void TGridExt::SetColumnWidth(int column, int width) {}
void TGridExt::SetColumnKind(int column, TColKind kind) {}
const QStringList& TGridExt::Fields() const { static const QStringList v; return v; }
const QStringList& TGridExt::VisibleFields() const { static const QStringList v; return v; }
int TGridExt::ColCount() const { return 0; }
int TGridExt::ColumnAt(int gridCol) const { return 0; }
int TGridExt::GridColumnOf(int column) const { return 0; }
bool TGridExt::IsFiller(int gridCol) const { return false; }
bool TGridExt::IsNodeColumn(int gridCol) const { return false; }
int TGridExt::GridColumnWidth(int gridCol) const { return 0; }
int TGridExt::RowCount() const { return 0; }
const TVRow* TGridExt::Row(int row) const { return nullptr; }
QString TGridExt::Cells(int gridCol, int row) const { return {}; }
QString TGridExt::SubCells(int gridCol, int row) const { return {}; }
bool TGridExt::HasAdditional(int gridCol, int row) const { return false; }
int TGridExt::MasterRowOf(int row) const { return 0; }
int TGridExt::NextMasterRow(int row) const { return 0; }
void TGridExt::SetConnection(sqlite3* db) {}
sqlite3* TGridExt::Connection() const { return nullptr; }
void TGridExt::SetMainWhere(const QString& condition) {}
QString TGridExt::MainWhere() const { return {}; }
void TGridExt::SetSortWhere(const QString& condition) {}
QString TGridExt::SortWhere() const { return {}; }
QString TGridExt::GlobalWhere() const { return {}; }
QString TGridExt::GlobalSort() const { return {}; }
void TGridExt::SetDefaultFieldSort(const QString& field) {}
QString TGridExt::DefaultFieldSort() const { return {}; }
void TGridExt::SetNodeFieldEnabled(bool enabled) {}
bool TGridExt::NodeFieldEnabled() const { return false; }
QString TGridExt::NodeGlyph(int row) const { return {}; }
void TGridExt::SetActive(bool active) {}
bool TGridExt::Active() const { return false; }
void TGridExt::Expand(int row) {}
void TGridExt::Collapse(int row) {}
void TGridExt::UpdateNode(int row) {}
void TGridExt::MountSort() {}
bool TGridExt::Busy() const { return false; }
void TGridExt::ClickHeader(int gridCol, bool ctrl) {}
const QList<int>& TGridExt::SortList() const { static const QList<int> v; return v; }
bool TGridExt::Sorted() const { return false; }
void TGridExt::SetSorted(bool sorted) {}
void TGridExt::ToggleNode(int row) {}
bool TGridExt::BeginColumnDrag(int gridCol) { return false; }
bool TGridExt::Dragging() const { return false; }
int TGridExt::DragOrigin() const { return 0; }
void TGridExt::DragOver(int gridCol) {}
bool TGridExt::NoDestination() const { return false; }
bool TGridExt::EndColumnDrag(int gridCol) { return false; }
void TGridExt::ClearDragMarks() {}
void TGridExt::ColumnSized(int gridCol, int width) {}
QVector<TGridMenuItem> TGridExt::ColumnMenuItems() const { return {}; }
bool TGridExt::SelectCell(int gridCol, int row) { return false; }
bool TGridExt::SetCurrent(int gridCol, int row) { return false; }
int TGridExt::CurrentRow() const { return 0; }
int TGridExt::CurrentCol() const { return 0; }
int TGridExt::PreviousRow() const { return 0; }
QString TGridExt::SaveInfo() const { return {}; }
void TGridExt::SetSaveInfo(const QString& text) {}
bool TGridExt::SaveInfoToTable() { return false; }
bool TGridExt::LoadInfoFromTable() { return false; }

void ConfigureHistoryGrid(TGridExt&, int) {}

} // namespace vx
