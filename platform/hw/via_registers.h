// Register map of the VIA south bridges' hardware monitor, shared by
// detection, the readout, the emulated monitor and their tests: the PCI
// function's ids and configuration registers, the monitor registers as
// offsets from the I/O base (all 8 bits), and how readings convert.
#pragma once

#include <cstdint>

inline constexpr uint16_t VIA_VENDOR = 0x1106;
inline constexpr uint16_t VIA_596_MONITOR = 0x3050;  // PCI function 3
inline constexpr uint16_t VIA_686_MONITOR = 0x3057;  // PCI function 4
inline constexpr uint8_t VIA_596_FUNCTION = 3;
inline constexpr uint8_t VIA_686_FUNCTION = 4;

// Configuration register of the monitor I/O base (16-bit access): bits 15-7
// hold the base, bit 0 reads 1 (the range is I/O space).
inline constexpr uint8_t VIA_BASE_REGISTER = 0x70;
inline constexpr uint32_t VIA_BASE_MASK = 0xFF80;
inline constexpr uint16_t VIA_BASE_IO_SPACE = 0x0001;
// Configuration register of the monitor enable (16-bit access), bit 0.
inline constexpr uint8_t VIA_ENABLE_REGISTER = 0x74;
inline constexpr uint32_t VIA_ENABLE_BIT = 0x0001;

// The port window at the base.
inline constexpr uint16_t VIA_WINDOW_SIZE = 0x80;

// Configuration: bit 0 runs the conversions. The readout stops them while it
// reads the registers and starts them again afterwards.
inline constexpr uint8_t VIA_CONFIG = 0x40;
inline constexpr uint8_t VIA_CONFIG_STOP = 0x80;   // written before a refresh
inline constexpr uint8_t VIA_CONFIG_START = 0x01;  // written after it

inline constexpr uint8_t VIA_VOLT_REGISTERS[5] = {0x22, 0x23, 0x24, 0x25, 0x26};
inline constexpr uint8_t VIA_FAN_REGISTERS[2] = {0x29, 0x2A};

// Temperatures 0, 1, 2: the upper eight bits of each 10-bit reading, and the
// registers and shifts of the lower two bits.
inline constexpr uint8_t VIA_TEMP_REGISTERS[3] = {0x20, 0x21, 0x1F};
inline constexpr uint8_t VIA_TEMP0_LOW = 0x4B;   // bits 7-6: temperature 0
inline constexpr uint8_t VIA_TEMP12_LOW = 0x49;  // bits 5-4: temperature 1, 7-6: temperature 2
inline constexpr int VIA_TEMP0_LOW_SHIFT = 6;
inline constexpr int VIA_TEMP1_LOW_SHIFT = 4;
inline constexpr int VIA_TEMP2_LOW_SHIFT = 6;
inline constexpr int VIA_TEMP_LOW_BITS = 2;

// Fan divisor exponents: fan 0 in bits 5-4, fan 1 in bits 7-6.
inline constexpr uint8_t VIA_FANDIV = 0x47;
inline constexpr int VIA_FAN0_DIV_SHIFT = 4;
inline constexpr int VIA_FAN1_DIV_SHIFT = 6;

// Every bit field of the map is two bits wide.
inline constexpr uint8_t VIA_FIELD = 0x03;

// Volts: (raw x 2500 + 133) / divisor, per voltage register; rpm:
// clock / (count x divisor) + 1.
inline constexpr double VIA_VOLT_DIVISORS[5] = {210240.0, 210240.0, 157370.0, 101080.0, 41714.0};
inline constexpr uint32_t VIA_FAN_CLOCK = 1320132;

// The monitor's temperature response: tenths of a degree Celsius at each
// value of the upper eight bits of a 10-bit reading; quarter steps lie on
// the line between neighbours.
inline constexpr int16_t VIA_TEMP_RESPONSE[256] = {
    -709, -688, -667, -646, -627, -607, -589, -570, -553, -536, -519, -503, -487, -471, -456, -442, -428, -414, -400,
    -387, -375, -362, -350, -339, -327, -316, -305, -295, -285, -275, -265, -255, -246, -237, -229, -220, -212, -204,
    -196, -188, -180, -173, -166, -159, -152, -145, -139, -132, -126, -120, -114, -108, -102, -96,  -91,  -85,  -80,
    -74,  -69,  -64,  -59,  -54,  -49,  -44,  -39,  -34,  -29,  -25,  -20,  -15,  -11,  -6,   -2,   3,    7,    12,
    16,   20,   25,   29,   33,   37,   42,   46,   50,   54,   59,   63,   67,   71,   75,   79,   84,   88,   92,
    96,   100,  104,  109,  113,  117,  121,  125,  130,  134,  138,  142,  146,  151,  155,  159,  163,  168,  172,
    176,  181,  185,  189,  193,  198,  202,  206,  211,  215,  219,  224,  228,  232,  237,  241,  245,  250,  254,
    259,  263,  267,  272,  276,  281,  285,  290,  294,  299,  303,  307,  312,  316,  321,  325,  330,  334,  339,
    344,  348,  353,  357,  362,  366,  371,  376,  380,  385,  390,  395,  399,  404,  409,  414,  419,  423,  428,
    433,  438,  443,  449,  454,  459,  464,  469,  475,  480,  486,  491,  497,  502,  508,  514,  520,  526,  532,
    538,  544,  551,  557,  564,  571,  578,  584,  592,  599,  606,  614,  621,  629,  637,  645,  654,  662,  671,
    680,  689,  698,  708,  718,  728,  738,  749,  759,  770,  782,  793,  805,  818,  830,  843,  856,  870,  883,
    898,  912,  927,  943,  958,  975,  991,  1008, 1026, 1044, 1062, 1081, 1101, 1121, 1141, 1162, 1184, 1206, 1229,
    1252, 1276, 1301, 1326, 1352, 1378, 1406, 1434, 1462,
};
