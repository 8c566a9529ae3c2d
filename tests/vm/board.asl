/*
 * The emulated machine's board: an ATK0110 hardware monitor interface (the
 * old one: VSIF/TSIF/FSIF list the sensors, RVLT/RTMP/RFAN read them) with
 * fixed readings, and a thermal zone whose temperature is the word the host
 * writes into pc-testdev's data port 0xE0, in degrees Celsius (two's
 * complement).
 */
DefinitionBlock ("", "SSDT", 2, "TORVIS", "VMBOARD", 1)
{
    Scope (\_SB)
    {
        Device (ATKD)
        {
            Name (_HID, "ATK0110")
            Name (_UID, 0x01)

            /* Sensor packages: id (class 06, type 02 volt / 03 temp / 04 fan), label, two limits, enabled. */
            Name (VCRE, Package () { 0x06020000, "Vcore Voltage", 850, 1600, 1 })
            Name (V333, Package () { 0x06020001, " +3.3 Voltage", 2970, 3630, 1 })
            Name (V500, Package () { 0x06020002, " +5 Voltage", 4500, 5500, 1 })
            Name (V120, Package () { 0x06020003, " +12 Voltage", 10200, 13800, 1 })
            Name (TCPU, Package () { 0x06030000, "CPU Temperature", 800, 950, 1 })
            Name (TMBD, Package () { 0x06030001, "MB Temperature", 450, 950, 1 })
            Name (FCPU, Package () { 0x06040000, "CPU FAN Speed", 600, 7200, 1 })
            Name (FCHS, Package () { 0x06040001, "CHASSIS FAN Speed", 600, 7200, 1 })

            Name (VSIF, Package () { 4, VCRE, V333, V500, V120 })
            Name (TSIF, Package () { 2, TCPU, TMBD })
            Name (FSIF, Package () { 2, FCPU, FCHS })

            /* Voltages in mV. */
            Method (RVLT, 1, NotSerialized)
            {
                Switch (ToInteger (Arg0))
                {
                    Case (0x06020000) { Return (1184) }
                    Case (0x06020001) { Return (3312) }
                    Case (0x06020002) { Return (5026) }
                    Case (0x06020003) { Return (12096) }
                }
                Return (0)
            }

            /* Temperatures in tenths of a degree. */
            Method (RTMP, 1, NotSerialized)
            {
                Switch (ToInteger (Arg0))
                {
                    Case (0x06030000) { Return (415) }
                    Case (0x06030001) { Return (330) }
                }
                Return (0)
            }

            /* Fans in rpm. */
            Method (RFAN, 1, NotSerialized)
            {
                Switch (ToInteger (Arg0))
                {
                    Case (0x06040000) { Return (2280) }
                    Case (0x06040001) { Return (1425) }
                }
                Return (0)
            }
        }
    }

    Scope (\_TZ)
    {
        OperationRegion (TDEV, SystemIO, 0xE0, 0x02)
        Field (TDEV, WordAcc, NoLock, Preserve)
        {
            TVAL, 16
        }

        ThermalZone (TZVM)
        {
            /* Tenths of a kelvin; the word is a signed number of degrees. */
            Method (_TMP, 0, Serialized)
            {
                Local0 = TVAL
                If (Local0 > 0x7FFF)
                {
                    Return (2732 - (0x10000 - Local0) * 10)
                }
                Return (2732 + Local0 * 10)
            }
            /* 200 degrees: the host's hottest value stays below it. */
            Method (_CRT, 0, Serialized) { Return (4732) }
        }
    }
}
