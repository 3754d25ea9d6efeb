#!/usr/bin/env python3
"""Writes the small seed inputs of the fuzz targets under fuzz/corpus/<target>/."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def write(target, name, data):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data if isinstance(data, bytes) else data.encode())


def list_parsers():
    write("list_parsers", "braced_pairs", "{280,200},{360,280}")
    write("list_parsers", "camera_record", "{1,0,320.0,240.0,320.0,240.0,0,0,20.0,0.0,0.0,0.0,0.0,0.0,0,0,0}")
    write("list_parsers", "depth_threshold", "{2.0,3.0,1.0,1.5,1.0},{2.5,3.5,1.0,1.5,1.0}")
    write("list_parsers", "odd_separators", " ,{-1e3,,0x10}, 7 ;}{")


# Keys of the settings-values target by position in its key table.
KEYS = {"Board_Distance_Num": 13, "Board_Distance": 15, "OTP_Offset_Buffer_Size": 17,
        "OTP_CEC_Buffer_Size": 19, "Camera_Params": 52, "Depth_Check_Mode_Num": 54}
TEXT, NUMBER, ABSENT = 0, 1, 2


def settings_values():
    def line(key, kind, text):
        return bytes([KEYS[key], kind]) + text.encode() + b"\n"

    write("settings_values", "yaml", bytes([0]))
    write("settings_values", "xml", bytes([1]))
    write("settings_values", "json_crosstalk", bytes([2 | 2 << 4]))
    write("settings_values", "negative_offset_size", bytes([0]) + line("OTP_Offset_Buffer_Size", NUMBER, "-4"))
    write("settings_values", "three_distances", bytes([1 | 5 << 4]) + line("Board_Distance_Num", NUMBER, "3") +
          line("Board_Distance", TEXT, "{50,70,90}"))
    write("settings_values", "empty_camera_params", bytes([2]) + line("Camera_Params", TEXT, "{}"))
    write("settings_values", "mode_count_missing", bytes([0]) + line("Depth_Check_Mode_Num", ABSENT, ""))
    write("settings_values", "empty_map", bytes([4]))


def temp_shift():
    block = "lumentum\n1.8432\n1.7961\n1.9105\n1.8824\nvertilite\n2.1367\n2.0918\n2.2043\n2.1552\n" \
            "ams\n1.5219\n1.4873\n1.5602\n1.5391\n"
    write("temp_shift", "one_block", block)
    write("temp_shift", "two_blocks_crlf", (block + block.replace("1.", "-3.")).replace("\n", "\r\n"))
    write("temp_shift", "nine_lines_no_end", "\n".join(block.split("\n")[:9]))
    write("temp_shift", "trailing_empty_line", block + "\n")
    write("temp_shift", "pin_and_name", "module_ams_lumentum img_temp_45.50C.raw\n 1e3x\n-inf\nnan\n0x1p3\n")


def repair():
    # Header: offset size, OEM size, OEM start, offset share, frame base, flags; then the payload.
    def header(offset_size, oem_size, oem_start, offset_share, base, flags):
        return (struct.pack("<H", offset_size) + struct.pack("<I", oem_size)[:3] +
                struct.pack("<I", oem_start)[:3] + struct.pack("<HHB", offset_share, base, flags))

    oem_coeffs = 307217  # where the OEM buffer's 24 coefficients start
    coeffs = b"".join(struct.pack("<f", 0.01 * (k + 1)) for k in range(24))
    offset_image = bytes(384) + b"".join(struct.pack("<f", 1.5 + k) for k in range(21))  # ends at 468
    write("repair", "no_frame", header(468, 317440, oem_coeffs, len(offset_image), 375, 1) + offset_image + coeffs)
    write("repair", "not_a_repair", header(4220, 317440, 0, 0, 375, 2 | 5 << 4))
    write("repair", "short_images", header(467, 307312, 0, 0, 0, 0))


def cec_pack():
    # Header: width, height, raw FPN size, distance count, handle and caller buffer sizes, flags;
    # then six entry heads and a payload of coefficients that also fills the FPN array.
    def header(width, height, raw, distances, handle, caller, flags):
        return (struct.pack("<iiib", width, height, raw, distances) + struct.pack("<I", handle)[:3] +
                struct.pack("<I", caller)[:3] + bytes([flags]))

    def entries(coeff_num):
        return b"".join(struct.pack("<BIIi", k + 1, 100 + k, 200 + k, coeff_num) for k in range(6))

    fpn = b"".join(struct.pack("<H", v) for v in (300, 420, 763, 764, 1023, 1024, 65535, 500) * 40)
    write("cec_pack", "jpeg_block", header(640, 480, 307200, 2, 317440, 317440, 0) + entries(24) + fpn)
    write("cec_pack", "raw_block", header(320, 240, 1000, 2, 317440, 317440, 0) + entries(21) + fpn)
    write("cec_pack", "caller_one_byte_short", header(640, 16, 0, 2, 317440, 317439, 0) + entries(24))
    write("cec_pack", "beyond_ranges", header(640, 481, -1, 0, 87107, 1 << 20, 0) + entries(-5))
    write("cec_pack", "precec_after", header(640, 8, 0, 1, 309248, 317440, 1) + entries(34) + fpn[:64])


def otp_checksum(data):
    return sum(data) % 255 + 1


def camera_image(count, status=0, extra=b""):
    """A 456-byte camera-parameter image with the packer's 12-byte header and valid checksums."""
    image = bytearray(456)
    image[0:3] = bytes([2, count, status])
    image[3:11] = struct.pack("<II", 640, 480)
    for k in range(count):
        at = 12 + 196 * k
        image[at] = 50 + 20 * k
        for camera, cam_at in enumerate((at + 1, at + 86)):
            values = [520.0 + camera, 519.0, 320.5, 240.25, -0.04, 0.01, 0.0, 0.0, 0.002]
            image[cam_at:cam_at + 36] = struct.pack("<9f", *values)
        image[at + 171:at + 195] = struct.pack("<6f", 0.001, -0.002, 0.003, 20.0, 0.1, -0.1)
        start = 0 if k == 0 else at
        image[at + 85] = otp_checksum(image[start:at + 85])
        image[at + 170] = otp_checksum(image[at + 86:at + 170])
        image[at + 195] = otp_checksum(image[at + 171:at + 195])
    image[455] = otp_checksum(image[:455])
    return bytes(image) + extra


def camera():
    write("camera_image", "two_blocks", camera_image(2))
    write("camera_image", "no_block", camera_image(0))
    write("camera_image", "status_ff_longer_file", camera_image(1, status=0xFF, extra=b"tail" * 11))
    bad = bytearray(camera_image(1))
    bad[12 + 170] ^= 0x01  # camera 1's checksum of block 1
    write("camera_image", "camera1_checksum_wrong", bytes(bad))
    write("camera_image", "one_byte_short", camera_image(2)[:455])
    third = bytearray(camera_image(2))
    third[1] = 3
    third[455] = otp_checksum(third[:455])
    write("camera_image", "three_blocks", bytes(third))


def processor():
    # Header: width, height, flags, cyclic and gradient set sizes, range and temperature; then
    # the sets, the temperature model, 11 intrinsics and the phases as floats.
    def header(width, height, flags, cyclic, gradient, rng, temperature):
        return bytes([width, height, flags, cyclic, gradient]) + struct.pack("<ff", rng, temperature)

    def floats(values):
        return struct.pack("<%df" % len(values), *values)

    cyclic = [0.002 * ((k % 5) - 2) for k in range(24)]
    gradient = [0.0005 * (k % 3) for k in range(21)]
    lens = [0, 0, 52.5, 51.75, 18.4, 11.6, -0.17, 0.085, -0.02, 0.0011, -0.0008]
    phases = [3.14159265, -1.5707963, 0.0, -6.2831855, -7.0, 7.0, 6.2831855, -1e-9, 1.0, 2.5]
    write("processor", "full_calibration",
          header(16, 12, 2 << 2 | 16, 24, 21, 7.5, 50.0) + floats(cyclic + gradient + [40.0, 0.001] + lens + phases))
    write("processor", "no_corrections", header(5, 3, 3, 0, 0, 7.5, 20.0) + floats(lens + phases))
    write("processor", "short_sets_one_temperature_value",
          header(4, 4, 1 << 2, 3, 5, 2.0, 0.0) + floats(cyclic[:3] + gradient[:5] + [1.0] + lens + phases))
    write("processor", "empty_geometry", header(0, 7, 0, 24, 21, 7.5, 0.0) + floats(cyclic + gradient + lens))
    write("processor", "one_by_one_zero_focal", header(1, 1, 3 << 2, 24, 21, -1.0, 1e30) +
          floats(cyclic + gradient + [1.0, 2.0, 3.0] + [0.0] * 11 + [float("nan")]))


if __name__ == "__main__":
    list_parsers()
    settings_values()
    temp_shift()
    repair()
    cec_pack()
    camera()
    processor()
