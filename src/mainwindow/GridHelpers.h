#pragma once
// Helpers shared by the section grids and the ad dialogs: showing an ad's
// photos in the photo viewer, fitted thumbnails, cutting a stored tyre size
// and finding an id in the id arrays of the new-ad dialogs.
#include <QImage>
#include <QString>
#include <QStringList>
#include <functional>
#include <span>

namespace vx {

// The photos of the selected ad of CurrentSection in the photo viewer. Files
// that are gone are left out; with none left the user is told so.
void ShowRowPhotos();

// The full paths of a stored photo list ("a.jpg;b.jpg") of a section, every
// part between ";" included (an empty part gives the folder itself).
QStringList PhotoListPaths(int section, const QString& stored);

// One photo in the viewer: nothing for an empty name or a name whose folder
// does not exist.
void ShowPhotoFile(const QString& path);

// A height x width picture filled black with the photo fitted into it: a
// portrait photo gets the full height, a landscape one the full width, a
// square one the whole box; it is centred (and cut where it overflows). A
// file that does not load as JPEG gives a null image.
QImage MakeThumbnail(int height, int width, const QString& fileName);

// Cuts a stored tyre size "width/profile/diameter suffix " into its parts.
// The diameter keeps the blank that follows it; the suffix is the text after
// that blank without blanks at its ends ("185/65/14 LT" and "185/65/14 LT "
// both give "LT").
void SplitTyreSize(const QString& text, QString& width, QString& profile, QString& diameter, QString& suffix);

// The id arrays of the new-ad dialogs: entry i holds the reference id
// (decimal text) of list item i, the entries after the last item are empty.
constexpr int IdArraySize = 10000;

// The last index below IdArraySize whose entry equals value exactly; the
// entries past the end of ids count as empty. def when none matches.
int IndexOfId(std::span<const QString> ids, const QString& value, int def);

// The arrays the named look-ups read. Each new-ad dialog names, when it is
// created, where the ids of its lists come from (read at every look-up, so
// they follow the lists as they are loaded); a look-up on an array not set
// gives its default.
enum class IdArrayKind { AutoColor, AutoPrivod, AutoFirms, MotoFirms, SpecFirms, WaterFirms };
using IdArraySource = std::function<QStringList()>;
void SetIdArray(IdArrayKind kind, IdArraySource ids);
IdArraySource IdArray(IdArrayKind kind);

int IndexOfAutoColor(const QString& value, int def);  // FrmNewAuto.ar_color
int IndexOfAutoPrivod(const QString& value, int def); // FrmNewAuto.ar_privod
int IndexOfAutoFirm(const QString& value, int def);   // FrmNewAuto.ar_firms
int IndexOfMotoFirm(const QString& value, int def);   // FrmNewMoto.ar_firms
int IndexOfSpecFirm(const QString& value, int def);   // FrmNewSpec.ar_firms
int IndexOfWaterFirm(const QString& value, int def);  // FrmNewWater.ar_firms

} // namespace vx
