#pragma once
// The gate parameter maps: per section the ordered list of gate keys that the
// post of one ad carries after its fixed head, each with the column of the
// send query whose value follows the key.
#include <QString>
#include <QVector>
#include <array>

#include "sections/Catalogue.h"

namespace vx {

struct RTransParams {
    QString ParamName;  // the gate key with its "=" ("PRICEIN=")
    QString ParamField; // column of the send query; empty: the key goes alone
    QString ParamTable; // not used by the post
};

// Per section the map in post order. Entry 0 is "TYPE_DATA=" joined with the
// section's GateTypeData, entry 1 "ACT=" with the ad's local_param.
extern std::array<QVector<RTransParams>, SectionCount> TransParams;

// The key of the car-audio options and the placeholder standing for its
// field: its values are the ad's rows of basesound_options, not a column.
inline constexpr const char* SoundOptionsParam = "SOUND_OPTIONS_ID[]=";
inline constexpr const char* SoundOptionsPlaceholder = "bla-bla-bla";

// Builds the map of one section (0-13), replacing what it held. Reads
// GateTypeData, so the catalogue must be in place.
void FillTransParams(int section);

// A column value as it follows its key in the post: converted to the ANSI
// code page (Windows-1251; characters it lacks become "?"), then every byte
// below 0x21 or from 0x7F up, and each of " % < > [ \ ] ^ _ ` { | } ~ & = + #,
// written as "%" and two upper-case hexadecimal digits. The result is ASCII.
QString EncodeGateValue(const QString& value);

} // namespace vx
