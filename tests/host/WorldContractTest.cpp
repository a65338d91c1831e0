/*
 * Holds the simulated host to the calling contract of the plug-in's natives. One suite builds a
 * raw call record for each signature in a table, checks that the host accepts it and reads the
 * same argument kinds, then adds a word and expects a refusal. The other suites run natives that
 * write through pointers, on outs preset to a sentinel, to tell a written out from an untouched
 * one: with valid targets, with the native removed, and with handles that name nothing. The
 * fixture fails any test that leaves a violation behind without setting expectViolations first.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/host/WorldFixture.h"

namespace {

// Lower-case letters are words passed by value, with s a string pointer; upper-case ones are
// pointers the native works through. The letters must equal the host's ArgKind values, because the
// test turns each recorded kind into a char and compares the strings.
struct Signature {
    const char* native;
    const char* kinds;  // one ArgKind letter per word, as the contract lists them
};

// Every native the plug-in calls, with its argument words in order.
const Signature kContract[] = {
    {"ACTIVATE_SCRIPTED_CAMS", "ii"},
    {"ADD_OBJECT_TO_INTERIOR_ROOM_BY_KEY", "ii"},
    {"ATTACH_CAM_TO_OBJECT", "ii"},
    {"CONVERT_INT_TO_PLAYERINDEX", "i"},
    {"CREATE_CAM", "iI"},
    {"CREATE_OBJECT", "ufffIb"},
    {"DELETE_OBJECT", "H"},
    {"DESTROY_CAM", "i"},
    {"DISPLAY_HUD", "b"},
    {"DISPLAY_RADAR", "b"},
    {"DISPLAY_TEXT_WITH_LITERAL_STRING", "ffss"},
    {"DISPLAY_TEXT_WITH_NUMBER", "ffsi"},
    {"DOES_OBJECT_EXIST", "i"},
    {"DO_SCREEN_FADE_IN", "i"},
    {"DRAW_RECT", "ffffiiii"},
    {"DRAW_SPRITE", "ifffffiiii"},
    {"FREEZE_OBJECT_POSITION", "ib"},
    {"GET_CAM_ROT", "iFFF"},
    {"GET_CHAR_COORDINATES", "iFFF"},
    {"GET_GROUND_Z_FOR_3D_COORD", "fffF"},
    {"GET_KEY_FOR_CHAR_IN_ROOM", "iI"},
    {"GET_MOUSE_INPUT", "II"},
    {"GET_MOUSE_POSITION", "FF"},
    {"GET_MOUSE_WHEEL", "I"},
    {"GET_NETWORK_ID_FROM_OBJECT", "iI"},
    {"GET_OBJECT_COORDINATES", "iFFF"},
    {"GET_PLAYER_CHAR", "iI"},
    {"GET_PLAYER_ID", ""},
    {"GET_TEXTURE_FROM_STREAMED_TXD", "ss"},
    {"HAS_STREAMED_TXD_LOADED", "s"},
    {"NETWORK_IS_GAME_RANKED", ""},
    {"PLAY_SOUND_FRONTEND", "is"},
    {"POINT_CAM_AT_OBJECT", "ii"},
    {"REQUEST_STREAMED_TXD", "sb"},
    {"SET_CAM_ACTIVE", "ib"},
    {"SET_CAM_ATTACH_OFFSET", "ifff"},
    {"SET_CAM_FOV", "if"},
    {"SET_CAM_POS", "ifff"},
    {"SET_CAM_PROPAGATE", "ib"},
    {"SET_NETWORK_ID_CAN_MIGRATE", "ib"},
    {"SET_NETWORK_ID_EXISTS_ON_ALL_MACHINES", "ib"},
    {"SET_OBJECT_COORDINATES", "ifff"},
    {"SET_OBJECT_DYNAMIC", "ib"},
    {"SET_OBJECT_HEALTH", "if"},
    {"SET_OBJECT_INVINCIBLE", "ib"},
    {"SET_OBJECT_QUATERNION", "iffff"},
    {"SET_OBJECT_VISIBLE", "ii"},
    {"SET_PLAYER_CONTROL", "ib"},
    {"SET_PLAYER_CONTROL_FOR_NETWORK", "iii"},
    {"SET_TEXT_CENTRE", "b"},
    {"SET_TEXT_DROPSHADOW", "iiiii"},
    {"SET_TEXT_SCALE", "ff"},
};

// Record makes the call by hand instead of through InvokeNative, so that the word count can be
// chosen freely, a wrong one included.
class WorldContractTest : public WorldFixture, public testing::WithParamInterface<Signature> {
protected:
    // A record filled with `count` words that suit the signature's kinds.
    NativeCallContext Record(const std::string& kinds, size_t count) {
        NativeCallContext context{};
        context.resultPtr = context.argPtr = context.argWords;
        context.argCount = static_cast<uint32_t>(count);
        // A count larger than the signature is allowed: the extra words have no kind and stay zero
        // from the initialization above.
        for (size_t i = 0; i < count && i < kinds.size(); ++i) {
            switch (kinds[i]) {
                case 'f': context.argWords[i] = native_word::FromFloat(1.0f); break;
                case 'b': context.argWords[i] = native_word::FromBool(true); break;
                case 's': context.argWords[i] = native_word::FromPointer("network"); break;
                case 'I':
                case 'F':
                // Each pointer word gets a slot of its own, picked by its position, so two outs of
                // one call never overlap.
                case 'H': context.argWords[i] = native_word::FromPointer(&slots_[i]); break;
                // Both i and u end here; the value 1 need not name anything, since only the shape
                // of the call is under test.
                default: context.argWords[i] = native_word::FromInt(1); break;
            }
        }
        return context;
    }

private:
    // A member rather than a local of Record, because the host writes through these pointers after
    // Record has returned. With kMaxArgs entries there is a slot for every argument position.
    int32_t slots_[NativeCallContext::kMaxArgs] = {};
};

TEST_P(WorldContractTest, HostTakesExactlyTheContractsWords) {
    const Signature& s = GetParam();
    std::string kinds = s.kinds;
    ASSERT_TRUE(host.natives.Has(s.native));

    // The well-formed call comes first, so its record can be checked before the deliberate breach
    // adds a violation.
    NativeCallContext good = Record(kinds, kinds.size());
    CallNative(s.native, good);
    const host::NativeCallRecord& call = host.natives.calls.back();
    EXPECT_EQ(call.name, s.native);
    EXPECT_TRUE(call.handled);
    EXPECT_TRUE(call.violations.empty());
    std::string seen;
    // The kinds the host read, in order, spell the signature again: CREATE_CAM must give "iI".
    for (const host::NativeArg& arg : call.args) seen += static_cast<char>(arg.kind);
    EXPECT_EQ(seen, kinds);

    // One word too many is a breach; the host refuses it.
    expectViolations = true;
    // Even a native that takes nothing is tested this way: GET_PLAYER_ID is called with one word.
    NativeCallContext wrong = Record(kinds, kinds.size() + 1);
    CallNative(s.native, wrong);
    // Exactly one violation also shows that the good call before it added none.
    ASSERT_EQ(host.natives.violations.size(), 1u);
    // For CREATE_CAM the text is "CREATE_CAM: takes 2 words, got 3".
    EXPECT_EQ(host.natives.violations[0], std::string(s.native) + ": takes " +
                                              std::to_string(kinds.size()) + " words, got " +
                                              std::to_string(kinds.size() + 1));
}

// The native's name becomes the test's name, and GoogleTest needs those to be unique, so a native
// may stand in kContract only once.
INSTANTIATE_TEST_SUITE_P(WorldNatives, WorldContractTest, testing::ValuesIn(kContract),
                         [](const auto& info) { return std::string(info.param.native); });

using WorldBrokenCallTest = WorldFixture;

// Two kinds of breach: CREATE_OBJECT has the right six words but a 2 where a bool belongs, and
// DRAW_RECT has seven words where eight are due. Neither may leave a trace in the world or in the
// handle.
TEST_F(WorldBrokenCallTest, IsNotCarriedOut) {
    expectViolations = true;
    int32_t handle = 0;
    InvokeNative("CREATE_OBJECT", 0x64E8A2ABu, 0.0f, 0.0f, 0.0f, &handle, int32_t{2});
    InvokeNative("DRAW_RECT", 0.5f, 0.5f, 0.1f, 0.1f, int32_t{0}, int32_t{0}, int32_t{0});
    EXPECT_EQ(host.natives.violations.size(), 2u);
    EXPECT_EQ(handle, 0);
    EXPECT_TRUE(world.props.empty());
    EXPECT_TRUE(world.drawList.empty());
}

// What a call names: valid ones, or ones that name nothing of their kind.
struct Targets {
    int32_t prop, camera, index, character;
};

// The counts say how many leading entries of the two arrays the call uses as outs. They must match
// the lambda: too low and an out goes unchecked, too high and an entry nobody writes fails the
// valid call.
struct OutCase {
    const char* native;
    bool named;  // the call names a prop, camera, player index or character
    int ints, floats;
    std::function<void(const Targets&, int32_t*, float*)> call;
};

const OutCase kOutCases[] = {
    {"GET_OBJECT_COORDINATES", true, 0, 3,
     [](const Targets& t, int32_t*, float* f) {
         InvokeNative("GET_OBJECT_COORDINATES", t.prop, &f[0], &f[1], &f[2]);
     }},
    {"GET_NETWORK_ID_FROM_OBJECT", true, 1, 0,
     [](const Targets& t, int32_t* i, float*) {
         InvokeNative("GET_NETWORK_ID_FROM_OBJECT", t.prop, &i[0]);
     }},
    {"DELETE_OBJECT", true, 1, 0,
     [](const Targets& t, int32_t* i, float*) {
         // This out is also the input, so the handle has to replace the sentinel before the call.
         // A delete that works leaves 0, which is not -7 and so counts as written.
         i[0] = t.prop;
         InvokeNative("DELETE_OBJECT", &i[0]);
         if (i[0] == t.prop) i[0] = -7;  // left alone: back to the untouched mark
     }},
    {"GET_CAM_ROT", true, 0, 3,
     [](const Targets& t, int32_t*, float* f) {
         InvokeNative("GET_CAM_ROT", t.camera, &f[0], &f[1], &f[2]);
     }},
    {"GET_PLAYER_CHAR", true, 1, 0,
     [](const Targets& t, int32_t* i, float*) { InvokeNative("GET_PLAYER_CHAR", t.index, &i[0]); }},
    {"GET_CHAR_COORDINATES", true, 0, 3,
     [](const Targets& t, int32_t*, float* f) {
         InvokeNative("GET_CHAR_COORDINATES", t.character, &f[0], &f[1], &f[2]);
     }},
    {"GET_KEY_FOR_CHAR_IN_ROOM", true, 1, 0,
     [](const Targets& t, int32_t* i, float*) {
         InvokeNative("GET_KEY_FOR_CHAR_IN_ROOM", t.character, &i[0]);
     }},
    {"CREATE_OBJECT", false, 1, 0,
     [](const Targets&, int32_t* i, float*) {
         InvokeNative("CREATE_OBJECT", 0x64E8A2ABu, 1.0f, 2.0f, 3.0f, &i[0], true);
     }},
    {"CREATE_CAM", false, 1, 0,
     [](const Targets&, int32_t* i, float*) { InvokeNative("CREATE_CAM", int32_t{14}, &i[0]); }},
    {"GET_GROUND_Z_FOR_3D_COORD", false, 0, 1,
     [](const Targets&, int32_t*, float* f) {
         InvokeNative("GET_GROUND_Z_FOR_3D_COORD", 3.0f, 4.0f, 50.0f, &f[0]);
     }},
    {"GET_MOUSE_POSITION", false, 0, 2,
     [](const Targets&, int32_t*, float* f) { InvokeNative("GET_MOUSE_POSITION", &f[0], &f[1]); }},
    {"GET_MOUSE_INPUT", false, 2, 0,
     [](const Targets&, int32_t* i, float*) { InvokeNative("GET_MOUSE_INPUT", &i[0], &i[1]); }},
    {"GET_MOUSE_WHEEL", false, 1, 0,
     [](const Targets&, int32_t* i, float*) { InvokeNative("GET_MOUSE_WHEEL", &i[0]); }},
};

// The constructor prepares a world in which every case can succeed; Valid and Unknown then supply
// the handles, and OutsUntouched runs the case and judges its outs.
class WorldOutValueTest : public WorldFixture, public testing::WithParamInterface<OutCase> {
protected:
    WorldOutValueTest() {
        // None of these inputs equals -7, so a mouse value that was written cannot pass for an
        // untouched out.
        host.input.mouseDx = 3;
        host.input.mouseDy = 4;
        host.input.wheel = 5;
        prop_ = CreateProp(10.0f, 20.0f, 30.0f);
        InvokeNative("CREATE_CAM", int32_t{14}, &camera_);
        // From the origin to the prop the heading is about -26.6 and the pitch about 53.3, both
        // well away from the -7.5 sentinel.
        InvokeNative("SET_CAM_POS", camera_, 0.0f, 0.0f, 0.0f);
        InvokeNative("POINT_CAM_AT_OBJECT", camera_, prop_);
    }
    Targets Valid() const { return {prop_, camera_, world.player.index, world.player.character}; }
    // Each slot of its kind swapped for one that names nothing.
    Targets Unknown() {
        int32_t camera = 0;
        InvokeNative("CREATE_CAM", int32_t{14}, &camera);
        InvokeNative("DESTROY_CAM", camera);
        // The player's last two fields are passed crosswise: the character handle as the index and
        // the index as the character. Both are real numbers of the wrong kind, so a host that
        // confused the two would be caught.
        return {DeletedProp(), camera, world.player.character, world.player.index};
    }
    // Runs the case on sentinel outs; true when every out it has kept its sentinel.
    bool OutsUntouched(const Targets& targets, bool& allWritten) {
        const OutCase& c = GetParam();
        // Room for three outs of each type, the most a case uses; a case with more must enlarge
        // these arrays. -7.5 is exact in a float, so plain equality is enough.
        int32_t ints[3] = {-7, -7, -7};
        float floats[3] = {-7.5f, -7.5f, -7.5f};
        c.call(targets, ints, floats);
        // The two flags are not opposites: if only one of three outs is written, both end up
        // false. A case with no outs would leave both true, so each needs at least one.
        bool untouched = true;
        allWritten = true;
        for (int k = 0; k < c.ints; ++k) {
            untouched &= ints[k] == -7;
            allWritten &= ints[k] != -7;
        }
        for (int k = 0; k < c.floats; ++k) {
            untouched &= floats[k] == -7.5f;
            allWritten &= floats[k] != -7.5f;
        }
        return untouched;
    }

private:
    int32_t prop_ = 0, camera_ = 0;
};

TEST_P(WorldOutValueTest, ValidCallWritesEveryOut) {
    bool allWritten = false;
    OutsUntouched(Valid(), allWritten);
    EXPECT_TRUE(allWritten);
}

TEST_P(WorldOutValueTest, MissingNativeLeavesOutsUntouched) {
    // Removed only after the constructor has used CREATE_OBJECT and CREATE_CAM for the set-up.
    // Valid makes no calls, so the case's own call is the first to miss the native.
    host.natives.Remove(GetParam().native);
    bool allWritten = false;
    EXPECT_TRUE(OutsUntouched(Valid(), allWritten));
    EXPECT_FALSE(host.natives.calls.back().handled);
}

INSTANTIATE_TEST_SUITE_P(WorldNatives, WorldOutValueTest, testing::ValuesIn(kOutCases),
                         [](const auto& info) { return std::string(info.param.native); });

// A separate suite, so that it can be instantiated with just the cases that name something; a
// TEST_P on the base class would also run for the others.
class WorldNamedNothingTest : public WorldOutValueTest {};

TEST_P(WorldNamedNothingTest, CallNamingNothingLeavesOutsUntouched) {
    bool allWritten = false;
    EXPECT_TRUE(OutsUntouched(Unknown(), allWritten));
    // Unknown makes its calls before the case runs, so the last record is the case's own. Handled
    // must be true: the native ran and found nothing, unlike one that is missing.
    EXPECT_TRUE(host.natives.calls.back().handled);
}

// CREATE_OBJECT, CREATE_CAM and the ground and mouse natives are left out, since they take no
// handle that could be wrong.
std::vector<OutCase> Named() {
    std::vector<OutCase> named;
    for (const OutCase& c : kOutCases) {
        if (c.named) named.push_back(c);
    }
    return named;
}

INSTANTIATE_TEST_SUITE_P(WorldNatives, WorldNamedNothingTest, testing::ValuesIn(Named()),
                         [](const auto& info) { return std::string(info.param.native); });

}  // namespace
