// Modifier files, their trees and the modifier cache.
#include "spine_fixture.h"

#include <cstdlib>
#include <vector>

using namespace spine;

namespace {

// Drives the reading of modifier files into trees of ModifierNode, the linking of sub-files, the
// cache of trees, and the state bytes that exclusions and enables change. Each test writes small
// files with mods(), then either parses one with read_modifier_file(), whose tree the test itself
// frees, or asks modifier_get(), whose trees stay in modcache_slots. The slots and the console
// prompt are shared state, which is why some tests call modcache_reset() or console_reset() before
// checking them. Refusals are checked from both sides: the null tree that comes back, and what
// reached stderr, the prompt or the slots.
class ModifierTest : public SpineTest {
protected:
    // Writes a modifier file named `name` into the working folder.
    void mods(const std::string& name, const std::string& text) { write_file(dir / name, text); }
};

TEST_F(ModifierTest, ReadsEveryField) {
    // The comment line and the nodialog line make no node of their own, so the eight modifier
    // records must give exactly eight nodes.
    mods("cmd",
         "# a comment\n"
         "modifier name=layer type=int id=1 min=0 max=255 default=3 help=12 value_name=lay\n"
         "modifier name=width type=REAL id=2 min_excl=0 max_excl=1.5 default=0.25 range\n"
         "modifier name=points type=int id=3 list=4 required\n"
         "modifier name=mode type=string id=4 choices=fast,\"slow down\" max=20 exclude=1,2 enables=7\n"
         "modifier name=snap type=toggle id=5 default=On\n"
         "modifier name=file type=filename id=6 text1=/tmp text2=\"*.vzd,*.sym\" widget=finder_s,browseronly\n"
         "nodialog\n"
         "modifier name=attrs type=attribute id=7 widget=ATTRIBUTE_NV flag_200 flag_10000 flag_20000 accept\n"
         "modifier name=hidden_flag type=flag id=8 list\n");
    ModifierNode* t = read_modifier_file("cmd");
    ASSERT_NE(t, nullptr);
    // None of the records has a level, so they are all siblings and following next from the first
    // node meets them in file order.
    std::vector<ModifierNode*> n;
    for (ModifierNode* p = t; p; p = p->next) n.push_back(p);
    ASSERT_EQ(n.size(), 8u);
    EXPECT_STREQ(n[0]->label, "Layer");
    EXPECT_EQ(n[0]->type, ModType::INT);
    EXPECT_EQ(n[0]->option_id, 1);
    EXPECT_EQ(n[0]->flags & 0xFF, modflag::MIN_INCL | modflag::MAX_INCL | modflag::DEFAULT);
    EXPECT_EQ(n[0]->int_min, 0);
    EXPECT_EQ(n[0]->int_max, 255);
    EXPECT_EQ(n[0]->default_int, 3);
    EXPECT_EQ(n[0]->help, 12);
    EXPECT_STREQ(n[0]->value_name, "lay");
    // An exclusive limit sits in real_max like an inclusive one would; only MAX_EXCL in the flags
    // tells the two apart.
    EXPECT_EQ(n[1]->flags, modflag::MIN_EXCL | modflag::MAX_EXCL | modflag::DEFAULT | modflag::RANGE);
    EXPECT_DOUBLE_EQ(n[1]->real_max, 1.5);
    EXPECT_DOUBLE_EQ(n[1]->default_real, 0.25);
    EXPECT_EQ(n[2]->flags, modflag::LIST | modflag::REQUIRED);
    EXPECT_EQ(n[2]->max_count, 4);
    ASSERT_EQ(n[3]->choice_count, 2);
    EXPECT_STREQ(n[3]->choices[1], "slow down");
    // The max of a string modifier goes into int_max with MAX_INCL, just as for the int modifier
    // above.
    EXPECT_EQ(n[3]->int_max, 20);
    // The exclude numbers are stored as groups, apart from enables: exclude=1,2 gives a count of 2
    // with groups[1] equal to 2.
    EXPECT_EQ(n[3]->group_count, 2);
    EXPECT_EQ(n[3]->groups[1], 2);
    EXPECT_EQ(n[3]->enables[0], 7);
    EXPECT_EQ(n[3]->flags, modflag::CHOICES | modflag::MAX_INCL | modflag::GROUPS | modflag::ENABLES);
    EXPECT_EQ(n[4]->default_int, 1);
    EXPECT_STREQ(n[5]->first_text, "/tmp");
    EXPECT_STREQ(n[5]->second_text, "*.vzd,*.sym");
    EXPECT_EQ(n[5]->widget_kind, WK_FINDER_S);
    // The nodialog line follows this record, and the whole-flag checks on width, points, mode and
    // attrs have no NOT_SHOWN, so the mark must not spread to those nodes.
    EXPECT_EQ(n[5]->flags, modflag::FIRST_TEXT | modflag::SECOND_TEXT | modflag::WIDGET | modflag::BROWSER_ONLY |
                               modflag::NOT_SHOWN);
    EXPECT_EQ(n[6]->widget_kind, WK_ATTRIBUTE_NV);
    // LIST is expected although the record has no list word, and accept adds no flag to this set.
    EXPECT_EQ(n[6]->flags, modflag::LIST | modflag::WIDGET | modflag::F200 | modflag::F10000 | modflag::F20000);
    EXPECT_EQ(n[6]->max_count, 100);  // an attribute takes up to 100 values without a list field
    EXPECT_STREQ(n[7]->label, "HiddenFlag");
    // A list word without a number gives 256, while list=257 is refused with check 213 in the
    // error cases below.
    EXPECT_EQ(n[7]->max_count, 256);
    // top names the first node of the whole file, so later siblings and the first node itself
    // point to it too.
    for (ModifierNode* p : n) EXPECT_EQ(p->top, t);
    modifier_free(&t);
    EXPECT_EQ(t, nullptr);
}

TEST_F(ModifierTest, TreeFromLevels) {
    // Levels become links: b and d hang under a, c hangs under b, and f hangs under e. Going from
    // 3 back to 2 makes d a sibling of b, and e at level 1 a sibling of a, whose missing level
    // therefore counts as 1.
    mods("cmd",
         "modifier name=a type=flag id=1\n"
         "modifier name=b type=flag id=2 level=2\n"
         "modifier name=c type=flag id=3 level=3\n"
         "modifier name=d type=flag id=4 level=2\n"
         "modifier name=e type=flag id=5 level=1\n"
         "modifier name=f type=flag id=6 level=2\n");
    ModifierNode* t = read_modifier_file("cmd");
    ASSERT_NE(t, nullptr);
    ModifierNode* b = t->first_child;
    ASSERT_NE(b, nullptr);
    EXPECT_STREQ(b->label, "B");
    EXPECT_EQ(b->parent, t);
    EXPECT_STREQ(b->first_child->label, "C");
    EXPECT_EQ(b->first_child->parent, b);
    EXPECT_STREQ(b->next->label, "D");
    EXPECT_EQ(b->next->parent, t);
    ASSERT_NE(t->next, nullptr);
    EXPECT_STREQ(t->next->label, "E");
    EXPECT_STREQ(t->next->first_child->label, "F");
    // The search goes down and across: id 3 lies two levels under the first root, id 6 under the
    // second root, and an id that no node has gives null.
    EXPECT_EQ(find_modifier_by_id(t, 3), b->first_child);
    EXPECT_EQ(find_modifier_by_id(t, 6), t->next->first_child);
    EXPECT_EQ(find_modifier_by_id(t, 9), nullptr);
    modifier_free(&t);
}

TEST_F(ModifierTest, ErrorsCarryTheirCheckNumber) {
    // The type and id are already given here, so a field added after it gets past the order check
    // to the check of its own value. For example, min=0 placed before the id gives 220, while head
    // with min=a gives 224.
    const std::string head = "modifier name=x type=int id=1";
    struct Case {
        std::string record;  // one line; "head" fields are prefixed where the check needs them
        int number;
    } cases[] = {
        {"modifier name=\"x", 121},
        {"modifier name type=int id=1", 155},
        {"modifier name=x value_name id=1", 162},
        {"modifier name=x type id=1", 167},
        {"modifier name=x type=integer id=1", 187},
        {"modifier name=x type=int id=1,2", 192},
        {"modifier name=x type=int id=a", 192},
        {"modifier name=x type=int id=1 level=x", 198},
        {"modifier name=x type=int id=1 level=9", 200},
        {"modifier name=x type=int id=1 list=a", 211},
        {"modifier name=x type=int id=1 list=257", 213},
        {"modifier name=x type=int min=0 id=1", 220},
        {head + " min=a", 224},
        {"modifier name=x type=real id=1 min=a", 228},
        {"modifier min_excl=0 name=x type=int id=1", 260},
        {head + " min_excl=1.5", 264},
        {"modifier name=x type=real id=1 min_excl=q", 268},
        {"modifier max=1 name=x type=int id=1", 236},
        {head + " max=x", 240},
        {"modifier name=x type=real id=1 max=x", 244},
        {"modifier name=x type=string id=1 max=1.5", 250},
        {"modifier name=x type=filename id=1 max=0", 252},
        {"modifier name=x max_excl=1 type=int id=1", 276},
        {head + " max_excl=x", 280},
        {"modifier name=x type=real id=1 max_excl=x", 284},
        {"modifier name=x type=int default=1 id=1", 292},
        {head + " default", 293},
        {head + " default=x", 297},
        {"modifier name=x type=real id=1 default=x", 301},
        {"modifier name=x type=toggle id=1 default=maybe", 315},
        {"modifier name=x type=string choices=a id=1", 322},
        {"modifier name=x type=string id=1 choices", 326},
        {"modifier accept name=x type=int id=1", 339},
        {"modifier range name=x type=int id=1", 343},
        {"modifier flag_200 name=x type=int id=1", 348},
        {"modifier flag_10000 name=x type=int id=1", 353},
        {"modifier flag_20000 name=x type=int id=1", 358},
        {"modifier exclude=1 name=x type=int id=1", 363},
        {head + " exclude", 365},
        {head + " exclude=1,a", 371},
        {"modifier enables=1 name=x type=int id=1", 378},
        {head + " enables", 380},
        {head + " enables=b", 386},
        {"modifier text2=a name=x type=int id=1", 393},
        {head + " text2", 394},
        {"modifier text1=a name=x type=int id=1", 404},
        {head + " text1", 405},
        {"modifier required name=x type=int id=1", 415},
        {"modifier widget=color name=x type=int id=1", 420},
        {head + " widget", 421},
        {head + " widget=dial", 461},
        {"modifier subfile=_a name=x type=int id=1", 472},
        {head + " subfile", 473},
        {head + " help=x", 481},
    };
    for (const Case& c : cases) {
        // A good record goes first, so the refusal comes when a node has already been read. The
        // bad record is always the second line of the file, yet the number reported is that of the
        // check that failed, not 2.
        mods("bad", "modifier name=first type=flag id=9\n" + c.record + "\n");
        console_reset();
        testing::internal::CaptureStderr();
        EXPECT_EQ(read_modifier_file("bad"), nullptr) << c.record;
        // All of stderr is compared, so a second report for the same record would fail the case as
        // well.
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "Modifier file bad, error on line " + std::to_string(c.number) + ":\n>>" + c.record + "<<\n");
        EXPECT_TRUE(prompt_label_visible()) << c.record;
        EXPECT_EQ(prompt_label_text(), kelda(8)) << c.record;
    }
    // Level jumps and unmatched levels.
    for (const char* file : {"modifier name=a type=flag id=1\nmodifier name=b type=flag id=2 level=3\n",
                             "modifier name=a type=flag id=1 level=2\nmodifier name=b type=flag id=2 level=1\n"}) {
        // The first file jumps from level 1 to 3 with no level 2 between. The second opens at
        // level 2 and then drops to 1, above the level it started from. Both must end at check
        // 518.
        mods("bad", file);
        testing::internal::CaptureStderr();
        EXPECT_EQ(read_modifier_file("bad"), nullptr);
        EXPECT_NE(testing::internal::GetCapturedStderr().find("error on line 518:"), std::string::npos) << file;
    }
    // A sub-file name without '_' refuses the file without a numbered report.
    mods("bad", head + " subfile=other\n");
    // The cases above already left kelda(8) in the prompt, so without this reset the check below
    // would pass even if nothing were shown.
    console_reset();
    testing::internal::CaptureStderr();
    EXPECT_EQ(read_modifier_file("bad"), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(prompt_label_text(), kelda(8));
    // A file that opens nowhere gives nothing, silently.
    testing::internal::CaptureStderr();
    EXPECT_EQ(read_modifier_file("nowhere"), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(ModifierTest, SubFilesAreLinkedAndRehung) {
    mods("cmda", "modifier name=opts type=flag id=1 subfile=_shared\nmodifier name=other type=flag id=2\n");
    mods("cmdb", "modifier name=more type=flag id=1 subfile=_shared\n");
    mods("_shared", "modifier name=colour type=int id=10 level=2\nmodifier name=weight type=int id=11 level=2\n");
    // The nodes keep the address of the item, as the check on sub->command shows, so both items
    // have to live as long as the trees are used.
    MenuItem a{}, b{};
    ModifierNode* ta = modifier_get("cmda", &a);
    ASSERT_NE(ta, nullptr);
    ASSERT_TRUE(ta->linked);
    ModifierNode* sub = ta->first_child;
    EXPECT_STREQ(sub->label, "Colour");
    // The level 2 nodes of the sub-file hang under the modifier that named it, and take their
    // parent, top and command from the including tree.
    EXPECT_EQ(sub->parent, ta);
    EXPECT_EQ(sub->top, ta);
    EXPECT_EQ(sub->command, &a);
    EXPECT_EQ(find_modifier_by_id(ta, 11), sub->next);
    ModifierNode* tb = modifier_get("cmdb", &b);
    ASSERT_NE(tb, nullptr);
    EXPECT_EQ(tb->first_child, sub);  // one shared tree, hung under the last user
    EXPECT_EQ(sub->parent, tb);
    EXPECT_EQ(sub->top, tb);
    // A cached tree comes back with its state cleared and its use counted.
    ta->given = 1;
    sub->excluded = 1;
    // The call for cmdb left the shared nodes pointing at tb. Asking for cmda again has to hang
    // them back under ta, even though both trees come from the cache, and has to clear the state
    // of the shared nodes as well as of ta.
    EXPECT_EQ(modifier_get("cmda", &a), ta);
    EXPECT_EQ(ta->given, 0);
    EXPECT_EQ(sub->excluded, 0);
    EXPECT_EQ(sub->parent, ta);
    // A missing sub-file gives no tree and leaves no slot behind.
    mods("cmdc", "modifier name=x type=flag id=1 subfile=_missing\n");
    // A slot left with the name cmdc would be a cache entry without a usable tree. Empty slots
    // have a null name and are passed over in the search.
    EXPECT_EQ(modifier_get("cmdc", &a), nullptr);
    for (int i = 0; i < modcache_count; ++i)
        if (modcache_slots[i].name) {
            EXPECT_STRNE(modcache_slots[i].name, "cmdc");
        }
}

TEST_F(ModifierTest, AFileThatIncludesItselfIsRefused) {
    // Two kinds of loop are laid out: cmd leads to _one, _two and back to _one, while cmd2 leads
    // to _self, which names itself at once. Reading must stop at the repeated name instead of
    // going round for ever.
    mods("cmd", "modifier name=a type=flag id=1 subfile=_one\n");
    mods("_one", "modifier name=b type=flag id=2 level=2 subfile=_two\n");
    mods("_two", "modifier name=c type=flag id=3 level=2 subfile=_one\n");
    mods("_self", "modifier name=d type=flag id=4 level=2 subfile=_self\n");
    mods("cmd2", "modifier name=a type=flag id=1 subfile=_self\n");
    MenuItem item{};
    testing::internal::CaptureStderr();
    EXPECT_EQ(modifier_get("cmd", &item), nullptr);
    EXPECT_EQ(modifier_get("cmd2", &item), nullptr);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("includes itself"), std::string::npos);
    // Each file on the way into the loop must give its slot back, not just the command. The check
    // covers the whole cache, so it also relies on the test starting with empty slots.
    for (int i = 0; i < modcache_count; ++i) EXPECT_EQ(modcache_slots[i].name, nullptr) << i;
}

TEST_F(ModifierTest, EvictionTakesTheLeastUsedCommandTree) {
    // Four slots are filled exactly by c0 to c3, so c4 can get in only by pushing one of them out.
    modcache_reset(4);
    for (const char* n : {"c0", "c1", "c2", "c3", "c4"}) mods(n, "modifier name=x type=flag id=1\n");
    MenuItem item{};
    for (const char* n : {"c0", "c1", "c2", "c3"}) ASSERT_NE(modifier_get(n, &item), nullptr);
    modcache_slots[0].use_count = 10;  // as if preloaded
    modifier_get("c1", &item);         // c1 used twice
    modifier_get("c1", &item);
    modifier_get("c2", &item);  // c2 once; c3 never again
    // The calls above put c1 two uses and c2 one use ahead of c3, and slot 0 was set to 10, so
    // slot 3 has the lowest count and is the one reused.
    ASSERT_NE(modifier_get("c4", &item), nullptr);
    EXPECT_STREQ(modcache_slots[3].name, "c4");  // c3 had the smallest count
    // Among equal counts the last slot goes.
    modcache_slots[1].use_count = 0;
    modcache_slots[2].use_count = 0;
    modcache_slots[3].use_count = 0;
    // Slot 0 still counts 10, so the tie at 0 is between slots 1, 2 and 3. The call empties the
    // slot it picks as well as returning its index.
    EXPECT_EQ(modcache_free_slot(), 3);
    EXPECT_EQ(modcache_slots[3].name, nullptr);
}

TEST_F(ModifierTest, EvictionNeverFreesALinkedTree) {
    // Two slots: the command and its first sub-file fill them; the second
    // sub-file finds only the linked one and the command being built.
    modcache_reset(2);
    mods("cmd", "modifier name=a type=flag id=1 subfile=_s\nmodifier name=b type=flag id=2 subfile=_t\n");
    mods("_s", "modifier name=c type=flag id=3 level=2\n");
    mods("_t", "modifier name=d type=flag id=4 level=2\n");
    MenuItem item{};
    ModifierNode* t = modifier_get("cmd", &item);
    ASSERT_NE(t, nullptr);
    // Both sub-trees are read through their links; had either been evicted to make room, these
    // nodes would already be freed.
    EXPECT_STREQ(t->first_child->label, "C");
    EXPECT_STREQ(t->next->first_child->label, "D");
    // With no slot that may be emptied, the cache grows from 2 to 3 instead of dropping a tree in
    // use.
    EXPECT_EQ(modcache_count, 3);
    EXPECT_STREQ(modcache_slots[0].name, "cmd");
}

TEST_F(ModifierTest, ModcacheLoadPreloadsTrees) {
    // The cache list lives in the data folder: point the data folder here.
    const char* old = std::getenv("QUARN_DATA");
    // The text is copied before setenv() below, which may invalidate the pointer from getenv().
    // Afterwards old serves only to tell whether the variable was set.
    std::string old_value = old ? old : "";
    std::filesystem::create_directories(dir / "data" / "mods");
    // The prompt texts are compared while QUARN_DATA points at this folder, so the message file
    // has to be here too.
    std::filesystem::copy_file(std::filesystem::path(QUARN_SOURCE_ROOT) / "data" / "kelda_msg",
                               dir / "data" / "kelda_msg");
    setenv("QUARN_DATA", (dir / "data").c_str(), 1);
    write_file(dir / "data" / "mods" / "pre1", "modifier name=x type=flag id=1\n");
    write_file(dir / "data" / "mods" / "pre2", "modifier name=y type=flag id=1\n");
    struct Case {
        // The first line of the list is the number of slots and the names follow. With 3, the
        // fourth name is beyond the count and gets no slot; 0, 65 and x are refused and leave 16
        // empty slots.
        const char* list;
        int slots;
        bool bad_count;
    } cases[] = {
        {"3\npre1\nmissing\npre2\nextra\n", 3, false},
        {"0\npre1\n", 16, true},
        {"65\npre1\n", 16, true},
        {"x\npre1\n", 16, true},
    };
    for (const Case& c : cases) {
        console_reset();
        write_file(dir / "data" / "modcache", c.list);
        modcache_load();
        EXPECT_EQ(modcache_count, c.slots) << c.list;
        if (c.bad_count) {
            EXPECT_EQ(prompt_label_text(), kelda(2)) << c.list;
            for (int i = 0; i < modcache_count; ++i) EXPECT_EQ(modcache_slots[i].name, nullptr);
        } else {
            EXPECT_STREQ(modcache_slots[0].name, "pre1");
            // A preloaded tree starts at 10 uses, which keeps it ahead of rarely used command
            // trees at eviction. No menu item has asked for it yet, so its command is null.
            EXPECT_EQ(modcache_slots[0].use_count, 10);
            EXPECT_EQ(modcache_slots[0].tree->command, nullptr);
            EXPECT_EQ(modcache_slots[1].name, nullptr);  // the missing file's slot stays empty
            EXPECT_STREQ(modcache_slots[2].name, "pre2");
            EXPECT_FALSE(prompt_label_visible());
        }
    }
    std::filesystem::remove(dir / "data" / "modcache");
    // Without a list file the cache gets the same 16 slots as with a bad count.
    modcache_load();
    EXPECT_EQ(modcache_count, 16);
    // The environment belongs to the whole process, so later tests would look for their data in
    // this folder if it were not put back.
    if (old) setenv("QUARN_DATA", old_value.c_str(), 1);
    else unsetenv("QUARN_DATA");
}

TEST_F(ModifierTest, ExclusionsAndEnablesOnTheStateBytes) {
    // The exclude numbers are groups, the enables numbers are option ids: a is in group 5, b in 5
    // and 6, d in 6, and a enables c by its id 3.
    mods("cmd",
         "modifier name=a type=flag id=1 exclude=5 enables=3\n"
         "modifier name=b type=flag id=2 exclude=5,6\n"
         "modifier name=c type=flag id=3\n"
         "modifier name=d type=flag id=4 exclude=6\n");
    MenuItem item{};
    ModifierNode* a = modifier_get("cmd", &item);
    ASSERT_NE(a, nullptr);
    ModifierNode *b = a->next, *c = b->next, *d = c->next;
    // c begins excluded, since it becomes available only once a is given.
    c->excluded = 1;
    apply_exclusions(a, true);
    apply_enables(a, true);
    // Giving a excludes b through group 5 and frees c. d shares group 6 with b but nothing with a,
    // so it stays available, and a does not exclude itself.
    EXPECT_EQ(b->excluded, 1);
    EXPECT_EQ(c->excluded, 0);
    EXPECT_EQ(d->excluded, 0);
    EXPECT_EQ(a->excluded, 0);
    // Taking a back must shut c again and also clear its dialog_set, so that c does not stay set
    // while it is excluded.
    c->dialog_set = 1;
    apply_exclusions(a, false);
    apply_enables(a, false);
    EXPECT_EQ(b->excluded, 0);
    EXPECT_EQ(c->excluded, 1);
    EXPECT_EQ(c->dialog_set, 0);
    // b is in both groups, so it excludes a through 5 and d through 6.
    apply_exclusions(b, true);
    EXPECT_EQ(a->excluded, 1);
    EXPECT_EQ(d->excluded, 1);
}

}  // namespace
