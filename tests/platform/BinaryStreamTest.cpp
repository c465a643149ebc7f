// Files: BinaryStream's reads, writes and failures, and FolderItem's view of
// the file system, on a private temporary folder.

#include "platform/BinaryStream.h"
#include "platform/FolderItem.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace ostrel {
namespace {

namespace fs = std::filesystem;

// Each test gets its own new folder under the system's temporary directory, and the folder is
// removed with everything in it afterwards, so names like "big" or "missing" cannot clash between
// tests or runs.
class FilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp needs the last six characters to be X; it replaces them in place through data(),
        // so pattern then holds the path of the folder it created.
        std::string pattern = (fs::temp_directory_path() / "ostrel-files-XXXXXX").string();
        // A null result means no folder was made, and the fatal assertion in SetUp keeps the test
        // body from running.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
    }
    void TearDown() override
    {
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing out of TearDown.
        fs::remove_all(folder_, ec);
    }

    FolderItem Item(const std::string& name) const { return FolderItem(folder_ / name); }

    FolderItem WriteFile(const std::string& name, const std::string& bytes) const
    {
        // The temporary stream is flushed and closed at the end of this statement, so the bytes
        // are on disk before the item is returned; binary mode writes them unchanged.
        std::ofstream(folder_ / name, std::ios::binary) << bytes;
        return Item(name);
    }

    static std::string ReadFile(const FolderItem& item)
    {
        std::ifstream in(item.Path(), std::ios::binary);
        // Reads every byte, NULs included; a file that cannot be opened reads as an empty string.
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    fs::path folder_;
};

TEST_F(FilesTest, ReadGivesFewerBytesOnlyAtEndOfFile)
{
    // 20000 is a multiple of neither 512 nor 7000, so the last piece is short: 39 pieces of 512
    // and then 32 bytes, or two of 7000 and then 6000. A 1 MiB piece takes everything in one short
    // read. The byte pattern shifts every 251 bytes, so a piece read twice or out of order would
    // not compare equal.
    std::string bytes(20000, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<char>(i * 7 + i / 251);
    }
    const FolderItem file = WriteFile("data.bin", bytes);
    struct Case {
        bool readWrite;
        std::size_t piece;
    };
    for (const Case c : {Case{false, 512}, Case{true, 512}, Case{false, 7000}, Case{false, 1 << 20}}) {
        SCOPED_TRACE(testing::Message() << "readWrite " << c.readWrite << ", piece " << c.piece);
        auto stream = BinaryStream::Open(file, c.readWrite);
        ASSERT_NE(stream, nullptr);
        std::string all;
        for (;;) {
            const std::string piece = stream->Read(c.piece);
            all += piece;
            // A short piece ends the loop, so a full-sized piece must never be the last one; the
            // assertion below checks that EndOfFile stays false until then.
            if (piece.size() < c.piece) {
                break;
            }
            ASSERT_FALSE(stream->EndOfFile()) << "at " << all.size();
        }
        EXPECT_EQ(all, bytes);
        EXPECT_TRUE(stream->EndOfFile());
        // Reading again past the end gives nothing and does not count as a failure.
        EXPECT_EQ(stream->Read(512), "");
        EXPECT_FALSE(stream->Failed());
        EXPECT_TRUE(stream->Close());
        EXPECT_TRUE(stream->Close()) << "closing twice is harmless";
    }
}

TEST_F(FilesTest, ReadWriteStreamWritesWhereReadingStopped)
{
    const FolderItem file = WriteFile("patch.bin", "abcdefgh");
    auto stream = BinaryStream::Open(file, true);
    ASSERT_NE(stream, nullptr);
    // Writing "XY" after three bytes overwrites 'd' and 'e' at offsets 3 and 4, and the next read
    // goes on from offset 5. The file keeps its eight bytes, because nothing is inserted.
    EXPECT_EQ(stream->Read(3), "abc");
    EXPECT_TRUE(stream->Write("XY"));
    EXPECT_EQ(stream->Read(10), "fgh");
    EXPECT_TRUE(stream->Close());
    EXPECT_EQ(ReadFile(file), "abcXYfgh");
}

TEST_F(FilesTest, ReadingAFolderIsAnErrorNotEndOfFile)
{
    auto stream = BinaryStream::Open(FolderItem(folder_), false);
    ASSERT_NE(stream, nullptr);
    // Opening a folder succeeds, but the read fails with EISDIR. Failed() and EndOfFile() keep the
    // two cases apart.
    EXPECT_EQ(stream->Read(512), "");
    EXPECT_TRUE(stream->Failed());
    EXPECT_EQ(stream->LastErrorCode(), EISDIR);
    EXPECT_FALSE(stream->EndOfFile());
}

TEST_F(FilesTest, OpenOfMissingFileIsNull)
{
    EXPECT_EQ(BinaryStream::Open(Item("missing"), false), nullptr);
    EXPECT_EQ(BinaryStream::Open(Item("missing"), true), nullptr);
}

TEST_F(FilesTest, CreateClaimsOnlyANewNameUnlessOverwriting)
{
    const FolderItem existing = WriteFile("taken", "old contents");
    // Without overwriting, an existing name is refused and its contents stay as they were.
    EXPECT_EQ(BinaryStream::Create(existing, false), nullptr);
    EXPECT_EQ(ReadFile(existing), "old contents");

    // Overwriting truncates: "new" must replace all of "old contents", leaving no tail behind it.
    auto replaced = BinaryStream::Create(existing, true);
    ASSERT_NE(replaced, nullptr);
    EXPECT_TRUE(replaced->Write("new"));
    EXPECT_TRUE(replaced->Close());
    EXPECT_EQ(ReadFile(existing), "new");

    const FolderItem fresh = Item("fresh");
    auto created = BinaryStream::Create(fresh, false);
    ASSERT_NE(created, nullptr);
    // The length 4 keeps the leading NUL; the file must match byte for byte, so CR, LF and 0xff
    // pass through untranslated.
    const std::string binary("\0\r\n\xff", 4);
    EXPECT_TRUE(created->Write(binary));
    EXPECT_TRUE(created->Write(binary));
    EXPECT_TRUE(created->Close());
    EXPECT_EQ(ReadFile(fresh), binary + binary);
    EXPECT_FALSE(created->Write("x")) << "written after close";
    // A write after Close fails with EBADF.
    EXPECT_EQ(created->LastErrorCode(), EBADF);
}

TEST_F(FilesTest, WritePastFileSizeLimitFailsWithEFBIG)
{
    constexpr rlim_t limit = 1000;
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    // Only the soft limit changes; the hard limit stays, so the saved limit can be restored below.
    small.rlim_cur = limit;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);

    auto stream = BinaryStream::Create(Item("big"), false);
    // These start out as the failing answers, so a null stream leaves both expectations failing.
    bool firstWrote = false;
    bool secondWrote = true;
    // The writes are guarded instead of asserted, so that the limit is always restored before a
    // fatal assertion can return early and leave it on the process.
    if (stream) {
        // Exactly 1000 bytes reaches the limit; any further byte goes past it.
        firstWrote = stream->Write(std::string(limit, 'a'));
        secondWrote = stream->Write("one byte too many");
    }
    ::setrlimit(RLIMIT_FSIZE, &saved);

    ASSERT_NE(stream, nullptr);
    EXPECT_TRUE(firstWrote);
    EXPECT_FALSE(secondWrote);
    EXPECT_TRUE(stream->Failed());
    EXPECT_EQ(stream->LastErrorCode(), EFBIG);
}

TEST_F(FilesTest, ACreatedStreamHoldsExactlyTheBytesWritten)
{
    // Pieces that fill the write-behind buffer exactly, cross it and exceed
    // it; reading stops at the last byte written, not at the room reserved
    // beyond it, and writes after the read still land in order.
    const std::vector<std::size_t> pieces = [] {
        // 128 × 512 = 65536 bytes, then 7 bytes, 200 more pieces of 512, a single 100000-byte
        // piece, and a 3-byte tail.
        std::vector<std::size_t> sizes(128, 512);
        sizes.push_back(7);
        sizes.insert(sizes.end(), 200, 512);
        sizes.push_back(100'000);
        sizes.push_back(3);
        return sizes;
    }();
    const FolderItem file = Item("received");
    auto stream = BinaryStream::Create(file, false);
    ASSERT_NE(stream, nullptr);
    std::string expected;
    for (const std::size_t size : pieces) {
        std::string piece(size, '\0');
        for (std::size_t i = 0; i < size; ++i) {
            // Each byte is keyed to its offset in the whole file, so a piece that was dropped,
            // repeated or moved changes the bytes that follow it.
            piece[i] = static_cast<char>((expected.size() + i) * 131 % 251);  // no run repeats
        }
        ASSERT_TRUE(stream->Write(piece)) << "piece " << expected.size();
        expected += piece;
    }
    // The position stands after the last byte written, so a read right away gives nothing.
    EXPECT_EQ(stream->Read(10), "");
    EXPECT_TRUE(stream->EndOfFile());
    // The length is checked before Close, so bytes still held for writing behind must already be
    // counted.
    EXPECT_EQ(file.Length(), expected.size());
    EXPECT_TRUE(stream->Write("tail"));
    EXPECT_TRUE(stream->Close());
    EXPECT_EQ(ReadFile(file), expected + "tail");
}

TEST_F(FilesTest, WritingBehindStillFailsTheWriteThatCrossesTheFileSizeLimit)
{
    // Beyond the first buffer's worth, so that bytes have waited and gone
    // to the file before the limit is met.
    constexpr rlim_t limit = 100'000;
    constexpr std::size_t piece = 512;
    // The stream is created before the limit is lowered, so that creating it is not what fails.
    auto stream = BinaryStream::Create(Item("big"), false);
    ASSERT_NE(stream, nullptr);
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    small.rlim_cur = limit;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    std::size_t written = 0;
    // The 2 × limit bound stops the loop even if no write ever fails.
    while (written < 2 * limit && stream->Write(std::string(piece, 'a'))) {
        written += piece;
    }
    ::setrlimit(RLIMIT_FSIZE, &saved);

    // 100000 / 512 is 195 whole pieces, 99840 bytes. The 196th piece would reach 100352, so it is
    // the write that must fail.
    EXPECT_EQ(written, limit / piece * piece) << "the first write past the limit fails, not a later one";
    EXPECT_EQ(stream->LastErrorCode(), EFBIG);
    EXPECT_TRUE(stream->Close());
    // The file ends exactly at the limit, so the failing write still stored the 160 bytes from
    // 99840 to 100000.
    EXPECT_EQ(Item("big").Length(), limit);
}

TEST_F(FilesTest, FolderItemNamesSizesAndDeletes)
{
    const FolderItem file = WriteFile("report.txt", "12345");
    EXPECT_EQ(file.Name(), "report.txt");
    EXPECT_TRUE(file.Exists());
    EXPECT_FALSE(file.Directory());
    EXPECT_EQ(file.Length(), 5u);
    // A path that ends in a separator is named after its last non-empty part.
    EXPECT_EQ(FolderItem(folder_ / "sub" / "").Name(), "sub");

    const FolderItem folder(folder_);
    EXPECT_TRUE(folder.Directory());
    // A folder and a missing name both report a length of 0.
    EXPECT_EQ(folder.Length(), 0u);

    const FolderItem missing = Item("missing");
    EXPECT_FALSE(missing.Exists());
    EXPECT_EQ(missing.Length(), 0u);

    // The copy names the same path, so deleting through it makes the original report the file
    // gone.
    FolderItem doomed = file;
    EXPECT_TRUE(doomed.Delete());
    EXPECT_FALSE(file.Exists());

    // A dangling link still occupies its name.
    fs::create_symlink(folder_ / "nowhere", folder_ / "link");
    FolderItem link = Item("link");
    // Exists does not follow the link, so a link to nothing still counts.
    EXPECT_TRUE(link.Exists());
    EXPECT_TRUE(link.Delete());
    EXPECT_FALSE(link.Exists());
}

TEST_F(FilesTest, SiblingStaysInFolderAndMoveReplacesTarget)
{
    const FolderItem file = Item("a.bin");
    // Every name, even "..", "../escape" and an empty one, gives a path whose parent is the test
    // folder.
    for (const std::string name : {"b.bin", "../escape", "..", ""}) {
        EXPECT_EQ(file.Sibling(name).Path().parent_path(), folder_) << name;
    }
    EXPECT_EQ(file.Sibling("b.bin").Name(), "b.bin");

    FolderItem partial = WriteFile("partial", "received");
    const FolderItem target = WriteFile("target", "old");
    // MoveTo returns 0 and replaces the existing target; moving the now-missing source again gives
    // ENOENT.
    EXPECT_EQ(partial.MoveTo(target), 0);
    EXPECT_EQ(ReadFile(target), "received");
    EXPECT_FALSE(partial.Exists());
    EXPECT_EQ(partial.MoveTo(target), ENOENT);
}

}  // namespace
}  // namespace ostrel
