/*
 * Writes the display diagnostics file through file-scope state. disp_diag_open makes the file and
 * writes an untagged record holding the name taken from the computer name. Each disp_diag_* call
 * packs its payload little-endian into a string and hands it to record, and disp_diag_close
 * appends the final 0 byte and closes the file. Records are dropped while no file is open or once
 * a write has failed. A failure sets sDiagFailed for the current file, and its warning is given
 * once until disp_diag_forget_failure clears sDiagFailureSaid.
 */
#include "display/disp_diag.h"

#include "core/debug.h"
#include "platform/plat_files.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

static std::FILE* sDiagFile;
// The file name, quoted in the failure warning.
static std::string sDiagName;
// A file whose write failed takes nothing more; why is said once a run,
// though the file is made again at every enumeration.
static bool sDiagFailed;
static bool sDiagFailureSaid;

static void diag_failed(const char* reason)
{
    sDiagFailed = true;
    if (!sDiagFailureSaid)
        debug_warning("warning: display diagnostics not written to %s: %s", sDiagName.c_str(), reason);
    sDiagFailureSaid = true;
}

std::string disp_diag_file_name(const char* computer_name)
{
    std::string name;
    // Every character that is not a letter or digit is dropped: "PC-01" gives "PC01.dispdiag", and
    // a null name gives "unnamed.dispdiag".
    for (const char* p = computer_name; p && *p; ++p)
        if (std::isalnum(static_cast<unsigned char>(*p)))
            name += *p;
    // A name of punctuation only would give a hidden ".dispdiag".
    if (name.empty())
        name = "unnamed";
    return name + ".dispdiag";
}

bool disp_diag_open()
{
    // An open while the file is already open keeps writing to that file.
    if (sDiagFile)
        return true;
    // The computer name is read into 16 bytes, as much as such names hold.
    char computer[16 + 1] = "";
    if (!plat_computer_name(computer, sizeof computer))
        std::strcpy(computer, "unnamed");
    // Byte 16 is forced to NUL, so the name is at most 16 characters whatever the platform left in
    // the buffer.
    computer[16] = '\0';
    std::string file = disp_diag_file_name(computer);
    PlatOpenStatus status;
    sDiagName = file;
    // A new file starts able to take records. sDiagFailureSaid is left alone, so a run warns once
    // however many of its files fail.
    sDiagFailed = false;
    sDiagFile = plat_open_write(file.c_str(), PLAT_WRITE_TRUNCATE, &status);
    if (!sDiagFile) {
        diag_failed(status.reason);
        return false;
    }
    // The file name without its suffix becomes the file's first record: no tag byte, just the
    // NUL-terminated name.
    std::string name = file.substr(0, file.size() - std::strlen(".dispdiag"));
    disp_diag_mark(DIAG_UNTAGGED, name.c_str());
    return true;
}

bool disp_diag_active()
{
    return sDiagFile != nullptr;
}

void disp_diag_close()
{
    if (!sDiagFile)
        return;
    // The end byte is written only to a file that took every record. An errno of 0 falls back to
    // EIO, so the warning names some reason.
    if (!sDiagFailed && (std::fputc(0, sDiagFile) == EOF || std::fflush(sDiagFile) != 0))
        diag_failed(std::strerror(errno ? errno : EIO));
    if (std::fclose(sDiagFile) != 0 && !sDiagFailed)
        diag_failed(std::strerror(errno ? errno : EIO));
    sDiagFile = nullptr;
}

void disp_diag_forget_failure()
{
    sDiagFailureSaid = false;
}

static void put_u32(std::string* out, u32 v)
{
    // Low byte first: 0x11223344 is written as 44 33 22 11.
    for (int i = 0; i < 4; ++i)
        out->push_back(static_cast<char>(v >> (8 * i)));
}

static void put_u16(std::string* out, u16 v)
{
    out->push_back(static_cast<char>(v));
    out->push_back(static_cast<char>(v >> 8));
}

static void put_f32(std::string* out, float v)
{
    u32 bits;
    // The float's bit pattern is written as a u32, not converted to an integer value.
    std::memcpy(&bits, &v, 4);
    put_u32(out, bits);
}

static void put_words(std::string* out, const u32* words, u32 count)
{
    for (u32 i = 0; i < count; ++i)
        put_u32(out, words[i]);
}

static void put_pixel_format(std::string* out, const PlatPixelFormat& f)
{
    const u32 words[] = {f.size, f.flags, f.fourcc, f.bit_count, f.r_mask, f.g_mask, f.b_mask, f.a_mask};
    put_words(out, words, 8);
}

static void put_mode(std::string* out, const PlatSurfaceDesc& m)
{
    // A mode record is 8 + 8 + 2 + 13 words, which is 124 bytes. Driver caps take 95 words and a
    // device description 63.
    const u32 head[] = {m.size, m.flags, m.width, m.height, m.pitch, m.refresh, m.back_buffers, m.caps};
    put_words(out, head, 8);
    put_pixel_format(out, m.format);
    put_u32(out, m.ckey_lo);
    put_u32(out, m.ckey_hi);
    put_words(out, m.reserved, 13);
}

static void put_driver_caps(std::string* out, const PlatDriverCaps& c)
{
    const u32 head[] = {c.size, c.caps, c.caps2, c.color_key_caps, c.palette_caps, c.video_memory_total, c.video_memory_free};
    put_words(out, head, 7);
    put_words(out, c.reserved, 88);
}

static void put_device_desc(std::string* out, const PlatDeviceDesc& d)
{
    const u32 head[] = {d.size,           d.valid,          d.color_model,     d.dev_caps,        d.render_depths,
                        d.z_depths,       d.raster_caps,    d.z_cmp_caps,      d.alpha_cmp_caps,  d.src_blend_caps,
                        d.dest_blend_caps, d.shade_caps,    d.texture_caps,    d.filter_caps,     d.texture_blend_caps,
                        d.cull_caps,      d.texture_op_caps, d.max_blend_stages, d.device_kind};
    put_words(out, head, 19);
    put_words(out, d.reserved, 44);
}

static void record(DiagTag tag, const char* label, const std::string& payload)
{
    if (!sDiagFile || sDiagFailed)
        return;
    std::string bytes;
    // Untagged records carry no tag byte, and a null label writes no label bytes. A label is
    // written with its NUL.
    if (tag != DIAG_UNTAGGED)
        bytes.push_back(static_cast<char>(tag));
    if (label)
        bytes.append(label, std::strlen(label) + 1);
    bytes += payload;
    // The file is a report for people; a failed write loses only the report.
    if (std::fwrite(bytes.data(), 1, bytes.size(), sDiagFile) != bytes.size())
        diag_failed(std::strerror(errno ? errno : EIO));
}

void disp_diag_mark(DiagTag tag, const char* label)
{
    record(tag, label, {});
}

void disp_diag_guid(const char* label, const Guid* guid)
{
    std::string p;
    // A null guid is written as a value-initialised Guid, so the record keeps its 16 bytes.
    Guid g = guid ? *guid : Guid{};
    put_u32(&p, g.data1);
    put_u16(&p, g.data2);
    put_u16(&p, g.data3);
    p.append(reinterpret_cast<const char*>(g.data4), 8);
    record(DIAG_GUID, label, p);
}

void disp_diag_text(const char* label, const char* text)
{
    // The text's NUL is part of the payload, and a null text writes a lone NUL.
    record(DIAG_TEXT, label, std::string(text ? text : "") + '\0');
}

void disp_diag_monitor(const char* label, u32 monitor)
{
    std::string p;
    put_u32(&p, monitor);
    record(DIAG_MONITOR, label, p);
}

void disp_diag_driver_caps(const char* label, const PlatDriverCaps& caps)
{
    std::string p;
    put_driver_caps(&p, caps);
    record(DIAG_DRIVER_CAPS, label, p);
}

void disp_diag_device_desc(const char* label, const PlatDeviceDesc& desc)
{
    std::string p;
    put_device_desc(&p, desc);
    record(DIAG_DEVICE_DESC, label, p);
}

void disp_diag_pixel_format(const char* label, const PlatPixelFormat& format)
{
    std::string p;
    put_pixel_format(&p, format);
    record(DIAG_PIXEL_FORMAT, label, p);
}

void disp_diag_mode(const char* label, const PlatSurfaceDesc& mode)
{
    std::string p;
    put_mode(&p, mode);
    record(DIAG_MODE, label, p);
}

void disp_diag_bools(DiagTag tag, const char* label, const u8* values, u32 count)
{
    // The count bytes are copied as they stand; the reader expects the count the tag fixes.
    record(tag, label, std::string(reinterpret_cast<const char*>(values), count));
}

void disp_diag_render_options(const char* label, const RenderOptions& o)
{
    std::string p;
    put_u32(&p, o.Quality);
    // The twelve flags take one byte each, between the 4-byte quality and the three floats: 28
    // bytes in all.
    const u8 bytes[] = {o.Lighting, o.ColouredLighting, o.Perspective,    o.Bilinear,      o.Dither,        o.Indexed,
                        o.Alpha,    o.TextureAlpha,     o.AlphaColourKey, o.AlphaDepthCue, o.SortColourKey, o.Fades};
    p.append(reinterpret_cast<const char*>(bytes), sizeof bytes);
    put_f32(&p, o.Brightness);
    put_f32(&p, o.Contrast);
    put_f32(&p, o.Gamma);
    record(DIAG_RENDER_OPTIONS, label, p);
}
