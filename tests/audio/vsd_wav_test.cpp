// WAV files: read in every PCM shape, refused when not PCM, and written by
// the wav back end in step with the platform clock.
#include "tests/audio/vsd_fixture.h"

#include "audio/vsd_state.h"
#include "audio/vsd_wav.h"
#include "core/rd_reader.h"
#include "platform/headless/headless_clock.h"
#include "platform/plat_system.h"
#include "tests/fixtures/file_size_limit.h"
#include "tests/fixtures/hang_alarm.h"
#include "tests/fixtures/hostile_names.h"
#include "tests/fixtures/temp_dir.h"

#include <cerrno>
#include <csignal>
#include <cstring>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
using VsdWav = VsdFixture;

std::vector<i16> read_wav(const std::string& bytes, u32* rate = nullptr, u16* channels = nullptr)
{
    ByteReader r;
    rd_init_memory(&r, bytes.data(), bytes.size());
    VsdSample s{};
    if (!vsd_wav_read(&r, &s))
        return {};
    std::vector<i16> pcm(s.pcm, s.pcm + u64(s.frames) * s.channels);
    delete[] s.pcm;
    if (rate)
        *rate = s.rate;
    if (channels)
        *channels = s.channels;
    return pcm;
}

TEST_F(VsdWav, ReadsPcmShapes)
{
    std::vector<i16> pcm = {-32768, -256, 0, 256, 32512, 1000};
    const struct { u16 channels, bits; std::vector<i16> expect; } cases[] = {
        {1, 16, pcm},
        {2, 16, pcm},
        {1, 8, {-32768, -256, 0, 256, 32512, 768}}, // 8 bits keep the high byte
    };
    for (const auto& c : cases) {
        u32 rate = 0;
        u16 channels = 0;
        EXPECT_EQ(read_wav(sound_wav(22050, c.channels, c.bits, pcm), &rate, &channels), c.expect)
            << c.channels << " " << c.bits;
        EXPECT_EQ(rate, 22050u);
        EXPECT_EQ(channels, c.channels);
    }
}

TEST_F(VsdWav, RefusesWhatIsNotPcmAndKeepsWholeFramesOfAShortFile)
{
    std::string good = sound_wav(22050, 2, 16, sound_constant(16, 5));
    std::string adpcm = good, three = good, no_rate = good, bits24 = good, riff = good;
    adpcm[20] = 2;
    three[22] = 3;
    no_rate[24] = no_rate[25] = 0;
    bits24[34] = 24;
    riff[0] = 'X';
    for (const std::string& bad : {adpcm, three, no_rate, bits24, riff, good.substr(0, 44), good.substr(0, 30)})
        EXPECT_TRUE(read_wav(bad).empty());
    // 8 frames of 4 bytes; cut in the sixth frame: five are kept.
    EXPECT_EQ(read_wav(good.substr(0, 44 + 22)).size(), 10u);
}

TEST_F(VsdWav, LoadFileLoopsOnItsFlag)
{
    TempDir dir;
    std::string path = dir.write("Music/TITLE.ASF", sound_wav(22050, 1, 16, sound_constant(30, 9)));
    u32 looped = _VSD_LoadFile(path.c_str(), VSD_FILE_LOOP);
    u32 once = _VSD_LoadFile(path.c_str(), 0);
    EXPECT_EQ(_VSD_GetLoopType(looped), 1u);
    EXPECT_EQ(_VSD_GetLoopType(once), 0u);
    EXPECT_EQ(_VSD_GetSampleRate(looped), 22050u);
    EXPECT_EQ(_VSD_GetDataSize(looped), 32u);
    EXPECT_EQ(_VSD_GetADSVolume(looped), 127u);
    EXPECT_EQ(_VSD_LoadFile(dir.file("missing.wav").c_str(), 0), 0u);
    EXPECT_EQ(_VSD_LoadFile(dir.write("empty.wav", "").c_str(), 0), 0u);
    EXPECT_EQ(_VSD_LoadFile(nullptr, 0), 0u);
}

TEST_F(VsdWav, TheWavBackEndWritesWhatWasMixedInStepWithTheClock)
{
    TearDown();
    TempDir dir;
    vsd_set_wav_path(dir.file("out.wav"));
    headless_clock_manual(0);
    open(VsdBackend::wav);
    ASSERT_EQ(_VSD_GetDeviceId(1), 0);
    // 10 ms of silence, then a 100-frame click at half gain, then 10 ms more.
    headless_clock_advance(10'000'000);
    play(load(sound_constant(100, 2000)), 44100, 16384, 16384);
    headless_clock_advance(10'000'000);
    _VSD_QuitDriver(1);
    headless_clock_system();
    vsd_set_wav_path("");

    u32 rate = 0;
    u16 channels = 0;
    std::vector<i16> pcm = read_wav(dir.read("out.wav"), &rate, &channels);
    EXPECT_EQ(rate, 44100u);
    EXPECT_EQ(channels, 2u);
    ASSERT_EQ(pcm.size(), 882u * 2);
    for (u32 k = 0; k < 882; ++k) {
        i16 expect = k >= 441 && k < 541 ? 1000 : 0;
        ASSERT_EQ(pcm[2 * k], expect) << k;
        ASSERT_EQ(pcm[2 * k + 1], expect) << k;
    }
}

// Under a umask that leaves the dump read-only (0277 makes it 0400), the
// dump this run made is started anew at every opening of the output.
TEST_F(VsdWav, TheDumpIsStartedAnewAtEveryOpeningWhateverTheUmask)
{
    TearDown();
    TempDir dir;
    vsd_set_wav_path(dir.file("out.wav"));
    headless_clock_manual(0);
    const mode_t was = umask(0277);
    for (int opening = 0; opening < 3; opening++) {
        SCOPED_TRACE(opening);
        open(VsdBackend::wav);
        EXPECT_EQ(_VSD_GetDeviceId(1), 0);
        headless_clock_advance(10'000'000);
        TearDown();
        struct stat st;
        ASSERT_EQ(stat(dir.file("out.wav").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0400u);
        EXPECT_EQ(read_wav(dir.read("out.wav")).size(), 441u * 2) << "this opening's 10 ms";
    }
    umask(was);
    headless_clock_system();
    vsd_set_wav_path("");
    SetUp();
}

// A dump the file system stops taking part way says so once, and its header
// holds the whole frames the file holds, not all that was mixed nor nothing:
// on a full disk, and past the file-size limit in a process whose SIGXFSZ
// is at its default (ended by it unless the program's start-up ignores it).
TEST_F(VsdWav, TheWavBackEndSaysOnceThatTheDiskIsFullAndKeepsItsHeaderTrue)
{
    TearDown();
    TempDir dir;
    const std::string path = dir.file("out.wav");
    // Full in the middle of the 1001st frame.
    constexpr rlim_t kRoom = VSD_WAV_HEADER_SIZE + 1000 * 4 + 2;
    auto dump = [this] {
        open(VsdBackend::wav);
        play(load(sound_constant(44100, 2000)), 44100, 16384, 16384);
        headless_clock_advance(100'000'000);
        _VSD_QuitDriver(1);
    };
    for (bool in_child : {false, true}) {
        SCOPED_TRACE(in_child ? "the file-size limit, its signal at its default" : "a full disk");
        vsd_set_wav_path(path);
        headless_clock_manual(0);
        testing::internal::CaptureStderr();
        if (!in_child) {
            FileSizeLimit full(kRoom);
            EXPECT_TRUE(full.set);
            dump();
        } else {
            std::fflush(nullptr);
            pid_t pid = fork();
            if (pid == 0) {
                rlimit limit;
                getrlimit(RLIMIT_FSIZE, &limit);
                limit.rlim_cur = kRoom;
                std::signal(SIGXFSZ, SIG_DFL);
                if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
                    _exit(2);
                plat_ignore_file_size_signal();
                dump();
                _exit(0);
            }
            int status = -1;
            waitpid(pid, &status, 0);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
        }
        const std::string said = testing::internal::GetCapturedStderr();
        headless_clock_system();
        vsd_set_wav_path("");
        const std::string warning = "warning: sound not written to " + path + ": " + std::strerror(EFBIG);
        const size_t at = said.find(warning);
        EXPECT_NE(at, std::string::npos) << said;
        EXPECT_EQ(said.find(warning, at + 1), std::string::npos) << "said once: " << said;
        const std::string bytes = dir.read("out.wav");
        ASSERT_GE(bytes.size(), VSD_WAV_HEADER_SIZE);
        auto u32_at = [&](size_t i) {
            return u32(u8(bytes[i])) | u32(u8(bytes[i + 1])) << 8 | u32(u8(bytes[i + 2])) << 16 |
                   u32(u8(bytes[i + 3])) << 24;
        };
        EXPECT_EQ(u32_at(40), 4000u) << "the data the file holds, in whole frames";
        EXPECT_EQ(u32_at(4), 36u + 4000u);
        std::vector<i16> pcm = read_wav(bytes);
        ASSERT_EQ(pcm.size(), 2000u);
        EXPECT_EQ(pcm[1998], 1000);
    }
}

// The dump's name comes from the environment: whatever stands there in a
// shared folder that is not a new or regular file is neither waited on nor
// written through, the driver does not open, and standard error says why;
// a file with a second name is replaced at the dump's name alone.
TEST_F(VsdWav, TheWavBackEndWritesOnlyARegularFile)
{
    TearDown();
    TempDir dir;
    std::filesystem::create_directory(dir.file("shared"));
    ASSERT_EQ(chmod(dir.file("shared").c_str(), 01777), 0);
    const std::string path = dir.file("shared/out.wav");
    const char* const shared = "a link in a folder others can write";
    const struct {
        Hostile kind;
        const char* reason;
    } cases[] = {
        {Hostile::fifo, "not a regular file"},
        {Hostile::dangling_link, shared},
        {Hostile::link_to_device, shared},
        {Hostile::link_to_file, shared},
        {Hostile::folder, "not a regular file"},
        // Started anew: the name gets a new file, the other name keeps the old.
        {Hostile::second_name, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        if (!make_hostile(dir, c.kind, path))
            continue;
        vsd_set_wav_path(path);  // as a fresh run's
        std::string said;
        {
            const HangAlarm hang;  // an open that waits
            testing::internal::CaptureStderr();
            // The output opens at every start of the sound; the refusal is
            // said at the first.
            open(VsdBackend::wav);
            EXPECT_EQ(_VSD_GetDeviceId(1) == -1, *c.reason != '\0');
            TearDown();
            open(VsdBackend::wav);
            said = testing::internal::GetCapturedStderr();
        }
        if (*c.reason) {
            EXPECT_EQ(_VSD_GetDeviceId(1), -1);
            EXPECT_EQ(said, "warning: sound not written to " + path + ": " + c.reason + "\n");
        } else {
            EXPECT_NE(_VSD_GetDeviceId(1), -1) << said;
            EXPECT_EQ(said, "");
        }
        TearDown();
        EXPECT_TRUE(hostile_intact(dir, c.kind, path));
        if (c.kind == Hostile::link_to_file || c.kind == Hostile::second_name) {
            EXPECT_EQ(dir.read("elsewhere/real"), "old");
        }
    }
    vsd_set_wav_path("");
}

TEST_F(VsdWav, TheNullBackEndMovesVoicesWithTheClock)
{
    TearDown();
    headless_clock_manual(0);
    open(VsdBackend::null);
    u32 voice = play(load(sound_constant(441, 1)));
    headless_clock_advance(9'000'000);
    EXPECT_EQ(_VSD_GetPlayStatus(voice), VSD_STATUS_PLAYING);
    headless_clock_advance(1'000'000);
    EXPECT_EQ(_VSD_GetPlayStatus(voice), 0u);
    headless_clock_system();
}
}
