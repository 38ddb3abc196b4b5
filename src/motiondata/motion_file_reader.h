#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "kinovar/kinovar.h"
#include "motiondata/motion_data_state.h"

namespace KSVodoRoviv {

// The readers of motion-data files. Paths are in the system code page; ".md"
// or ".mdm" is appended when missing. A file is checked against its declared
// lengths before anything is decoded: one that cannot be read, or does not
// fit, leaves every record as it was and prints one error line under
// exportName. Progress slot 5 ends at 1.0 in every case.

// Persons a LoadMotionFileMulti of the file would fill: the declared count of
// a multi-person file, 1 for the older single-person forms, 0 for a file that
// cannot be loaded.
void ReadPersonCount(MotionDataState& state, std::string localPath, std::uint32_t* count,
                     std::string_view exportName);

// A single-person or legacy file into one record; joint positions are
// refreshed and files of version 3 on are put on an even time grid.
void LoadMotionFile(MotionDataState& state, std::string localPath, MotionData* md,
                    std::string_view exportName);

// A multi-person file into persons[0 .. count - 1] (sized by ReadPersonCount);
// older forms into persons[0].
void LoadMotionFileMulti(MotionDataState& state, std::string localPath, MotionData* persons,
                         std::string_view exportName);

}  // namespace KSVodoRoviv
