/*
 * Checks folder listing against a small tree built anew for each test, with names in both cases,
 * subfolders, a folder named like a file, and two links. Each successful call fills arrays and
 * counts, which the tests compare and then give back to gfxFreeFileListing with the same count.
 * Failing calls are checked for what they leave in those outputs.
 */
#include "platform/lumsys/lumsys.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tempdir.h"

namespace {

std::vector<std::string> as_vector(char** names, int count) {
    // Copies the names, so the result does not depend on the array that is freed afterwards.
    std::vector<std::string> v;
    for (int i = 0; i < count; ++i) v.emplace_back(names[i]);
    return v;
}

class ListingTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* f : {"b.g", "A.G", "c.txt", "picture.g.bak", "texture.bm"}) dir_.write(f, "x");
        dir_.write("sub2/inner.g", "x");
        std::filesystem::create_directory(dir_.file("sub1"));
        std::filesystem::create_directory(dir_.file("sub.g"));                         // a folder, never a file
        std::filesystem::create_directory_symlink(dir_.path(), dir_.file("sub2/up"));  // a loop
        std::filesystem::create_symlink(dir_.file("b.g"), dir_.file("sub2/linked.g"));
    }
    TempDir dir_;
};

TEST_F(ListingTest, FilesMatchingThePatternAndEveryFolderSorted) {
    char** names = nullptr;
    char** folders = nullptr;
    int count = -1, folder_count = -1;
    ASSERT_EQ(gfxGenerateFileListing(dir_.path().c_str(), "*.g", 0, &names, &count, &folders, &folder_count), 0);
    // The pattern ignores case, so A.G matches *.g, and it must cover the whole name, so
    // picture.g.bak does not.
    EXPECT_EQ(as_vector(names, count), (std::vector<std::string>{"A.G", "b.g"}));
    // Folders are not filtered by the pattern. In the order, sub.g comes before sub1 because '.'
    // sorts below '1'.
    EXPECT_EQ(as_vector(folders, folder_count), (std::vector<std::string>{"sub.g", "sub1", "sub2"}));
    gfxFreeFileListing(&names, count);
    gfxFreeFileListing(&folders, folder_count);
    EXPECT_EQ(names, nullptr);
    EXPECT_EQ(folders, nullptr);
}

TEST_F(ListingTest, FlagGivesJoinedPathsAndNoPatternListsEveryFile) {
    char** names = nullptr;
    char** folders = nullptr;
    int count = 0, folder_count = 0;
    ASSERT_EQ(gfxGenerateFileListing(dir_.path().c_str(), nullptr, 1, &names, &count, &folders, &folder_count), 0);
    // The five files written at the top level; those inside sub2 do not count, so a listing covers
    // one folder only.
    ASSERT_EQ(count, 5);
    EXPECT_EQ(std::string(names[0]), dir_.file("A.G"));
    EXPECT_EQ(std::string(folders[2]), dir_.file("sub2"));
    gfxFreeFileListing(&names, count);
    gfxFreeFileListing(&folders, folder_count);

    // Without the folder outputs, and with a folder name in backslashes.
    std::string back = dir_.file("sub2");
    for (char& c : back)
        if (c == '/') c = '\\';
    ASSERT_EQ(gfxGenerateFileListing(back.c_str(), "*.G", 0, &names, &count, nullptr, nullptr), 0);
    // linked.g is a link to a file and is listed as one, unlike the link to a folder beside it.
    EXPECT_EQ(as_vector(names, count), (std::vector<std::string>{"inner.g", "linked.g"}));
    gfxFreeFileListing(&names, count);
}

TEST_F(ListingTest, LinkedFoldersAreLeftOutSoAWalkEnds) {
    char** names = nullptr;
    char** folders = nullptr;
    int count = 0, folder_count = -1;
    // The only folder entry in sub2 is the link up, which leads back to the parent. Following it
    // would give sub2/up/sub2/up and so on without end.
    ASSERT_EQ(gfxGenerateFileListing(dir_.file("sub2").c_str(), "*", 0, &names, &count, &folders, &folder_count), 0);
    EXPECT_EQ(folder_count, 0);
    gfxFreeFileListing(&names, count);
    gfxFreeFileListing(&folders, folder_count);
}

TEST_F(ListingTest, UnreadableFolderGivesMinusOneAndEmptyLists) {
    // The outputs start as a non-null pointer and 7, so the nulls and zeros below can only have
    // been written by the failing call.
    char** names = reinterpret_cast<char**>(this);
    char** folders = reinterpret_cast<char**>(this);
    int count = 7, folder_count = 7;
    EXPECT_EQ(gfxGenerateFileListing(dir_.file("missing").c_str(), "*", 0, &names, &count, &folders, &folder_count),
              -1);
    EXPECT_EQ(names, nullptr);
    EXPECT_EQ(folders, nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(folder_count, 0);
    // A file is no folder.
    EXPECT_EQ(gfxGenerateFileListing(dir_.file("c.txt").c_str(), "*", 0, &names, &count, nullptr, nullptr), -1);
}

TEST_F(ListingTest, EmptyFolderGivesAnEmptyList) {
    char** names = nullptr;
    int count = -1;
    ASSERT_EQ(gfxGenerateFileListing(dir_.file("sub1").c_str(), "*", 0, &names, &count, nullptr, nullptr), 0);
    EXPECT_EQ(count, 0);
    // Freeing a list of count 0 must work too; whether names is null at this point is left open.
    gfxFreeFileListing(&names, count);
}

}  // namespace
