#pragma once

// The first numbers of the C library's classic portable `rand` sequence (the example
// generator of the C standard), 0 to 32767.
namespace randseq {

// Unseeded, as after srand(1).
inline constexpr int Seed1[] = {16838, 5758,  10113, 17515, 31051, 5627, 23010,
                                7419,  16212, 4086,  2749,  12767, 9084, 12060,
                                32225, 17543, 25089, 21183, 25137, 25566};
// After srand(22).
inline constexpr int Seed22[] = {9994, 3541, 12754, 19188};

}  // namespace randseq
