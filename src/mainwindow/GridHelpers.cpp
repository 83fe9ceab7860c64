#include "mainwindow/GridHelpers.h"

#include "adforms/vehicles/FormViewPhoto.h"
#include "mainwindow/MyDialogs.h"
#include "mainwindow/Windows.h"
#include "platform/Thumbnails.h"
#include "platform/Paths.h"
#include "sections/Catalogue.h"
#include "sections/ColumnDescriptors.h"
#include "sections/SectionModel.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <array>
#include <cmath>

namespace vx {

QStringList PhotoListPaths(int section, const QString& stored)
{
    QStringList paths;
    if (section < 0 || section >= SectionCount)
        return paths;
    const QString folder = DataPath(PhotoFolders[section]);
    for (const QString& part : stored.split(QLatin1Char(';')))
        paths << folder + part;
    return paths;
}

void ShowRowPhotos()
{
    const int k = CurrentSection;
    if (k < 0 || k >= SectionCount)
        return;
    const int r = RowSel[k].currRow - 1;
    if (r < 0 || r >= SectionRows[k].size())
        return;
    const QString v = SectionRows[k].cell(r, PhotoCols[k]);
    if (v.isEmpty())
        return;
    QStringList existing;
    for (const QString& path : PhotoListPaths(k, v))
        if (QFileInfo(path).isFile())
            existing << path;
    if (existing.isEmpty()) {
        SkinMessageDlg(QStringLiteral("Файлы фотографий повреждены или утеряны."), ftInformation, {bOK});
        return;
    }
    if (!FrmViewPhoto)
        return;
    FrmViewPhoto->PhotoList = existing;
    RunModal(FrmViewPhoto);
    FrmViewPhoto->PhotoList.clear();
}

void ShowPhotoFile(const QString& path)
{
    if (path.isEmpty() || !QFileInfo(path).absoluteDir().exists() || !FrmViewPhoto)
        return;
    FrmViewPhoto->PhotoList = QStringList{path};
    RunModal(FrmViewPhoto);
    FrmViewPhoto->PhotoList.clear();
}

QImage MakeThumbnail(int height, int width, const QString& fileName)
{
    if (height <= 0 || width <= 0)
        return QImage();
    // Read at the DCT scale that still covers the box: a photo of millions of
    // pixels is never decoded whole for a picture of 80 x 60.
    return thumbs::make(fileName, thumbs::Shape{QSize(width, height), true});
}

namespace {

// Characters from..to (counted from 1) of s; empty for an empty range or
// one outside the text.
QString chars(const QString& s, int from, int to)
{
    if (from < 1)
        from = 1;
    if (to > s.size())
        to = int(s.size());
    if (to < from)
        return QString();
    return s.mid(from - 1, to - from + 1);
}

} // namespace

void SplitTyreSize(const QString& text, QString& width, QString& profile, QString& diameter, QString& suffix)
{
    const int i = int(text.indexOf(QLatin1Char('/'))) + 1;
    width = chars(text, 1, i - 1);
    const int j = int(text.indexOf(QLatin1Char('/'), i)) + 1; // after position i
    profile = j > 0 ? chars(text, i + 1, j - 1) : QString();
    const int blank = int(text.indexOf(QLatin1Char(' '))) + 1;
    const int t = blank > 0 ? blank : int(text.size());
    diameter = chars(text, j + 1, t);
    // The record operations trim what they store, so the final blank may be
    // there or not: the suffix is what follows the blank, without blanks.
    suffix = blank > 0 ? text.mid(blank).trimmed() : QString();
}

int IndexOfId(std::span<const QString> ids, const QString& value, int def)
{
    // The entries after the given ones are empty up to the arrays' size.
    if (value.isEmpty() && ids.size() < size_t(IdArraySize))
        return IdArraySize - 1;
    const int n = int(std::min(ids.size(), size_t(IdArraySize)));
    for (int i = n - 1; i >= 0; --i)
        if (ids[i] == value)
            return i;
    return def;
}

namespace {

std::array<IdArraySource, 6>& idArrays()
{
    static std::array<IdArraySource, 6> arrays;
    return arrays;
}

int lookUp(IdArrayKind kind, const QString& value, int def)
{
    // A copy: the source may build the dialog that replaces it.
    const IdArraySource source = idArrays()[size_t(kind)];
    if (!source)
        return def;
    const QStringList ids = source();
    return IndexOfId(std::span<const QString>(ids.cbegin(), ids.cend()), value, def);
}

} // namespace

void SetIdArray(IdArrayKind kind, IdArraySource ids)
{
    idArrays()[size_t(kind)] = std::move(ids);
}

IdArraySource IdArray(IdArrayKind kind) { return idArrays()[size_t(kind)]; }

int IndexOfAutoColor(const QString& value, int def) { return lookUp(IdArrayKind::AutoColor, value, def); }
int IndexOfAutoPrivod(const QString& value, int def) { return lookUp(IdArrayKind::AutoPrivod, value, def); }
int IndexOfAutoFirm(const QString& value, int def) { return lookUp(IdArrayKind::AutoFirms, value, def); }
int IndexOfMotoFirm(const QString& value, int def) { return lookUp(IdArrayKind::MotoFirms, value, def); }
int IndexOfSpecFirm(const QString& value, int def) { return lookUp(IdArrayKind::SpecFirms, value, def); }
int IndexOfWaterFirm(const QString& value, int def) { return lookUp(IdArrayKind::WaterFirms, value, def); }

} // namespace vx
