// The heap walk keeps its bookkeeping in a scratch Lua state of its own, so that taking a
// snapshot adds nothing to the heap it describes. Objects are keyed by address (light
// userdata); each one's references map the holder's address to how it holds the object.
#include "scripting/lua/lua_extensions/snapshot.h"

#include <cstdio>
#include <cstring>

extern "C" {
#include <lauxlib.h>
}

namespace {

// Stack positions of the bookkeeping tables in the scratch state.
enum Book
{
    // These values are absolute stack indices. snapshot() creates the tables in this order on an
    // empty scratch stack, so they must stay contiguous from 1, and later work on that stack
    // happens above slot 6.
    kTables = 1,
    kFunctions = 2,
    kSources = 3,
    kThreads = 4,
    kUserdata = 5,
    // Holds the address of each object met, whatever its kind. It is separate from the per-kind
    // tables because a plain C function loses its record there but must still count as seen.
    kMarked = 6
};

// Each level of the walk holds a few slots of the walked state; a heap nested deeper than
// this is refused with a Lua error rather than running the C stack out.
const int kMaxDepth = 10000;

struct Walk
{
    lua_State* L;
    lua_State* book;
    // How many objects are having their contents walked right now; visit() raises it before a
    // descent and lowers it afterwards.
    int depth;
};

// Declared early because the visitors below and visit() call each other. A caller pushes one value
// on L first, and the call consumes it. The holder is null only for the registry, the root of the
// walk.
void visit(Walk& walk, const void* holder, const char* description);

// Records a new reference of the object on top of L; true when it was met for the first time
// and its contents still have to be walked.
bool mark(Walk& walk, int kind, const void* holder, const char* description)
{
    lua_State* book = walk.book;
    const void* object = lua_topointer(walk.L, -1);
    lua_pushlightuserdata(book, const_cast<void*>(object));
    lua_rawget(book, kMarked);
    const bool seen = !lua_isnil(book, -1);
    lua_pop(book, 1);
    if (seen) {
        lua_pushlightuserdata(book, const_cast<void*>(object));
        lua_rawget(book, kind);
        // A plain C function is marked but no longer has a record, so further references to it are
        // dropped here.
        if (!lua_isnil(book, -1)) {
            lua_pushlightuserdata(book, const_cast<void*>(holder));
            lua_pushstring(book, description);
            // References are keyed by holder: a table that holds one object under "a" and then "b"
            // keeps just the description recorded last.
            lua_rawset(book, -3);
        }
        lua_pop(book, 1);
        return false;
    }
    // Marking happens before the contents are walked, which is what ends cycles such as a table
    // that contains itself.
    lua_pushlightuserdata(book, const_cast<void*>(object));
    lua_pushboolean(book, 1);
    lua_rawset(book, kMarked);

    // The address waits under the new record: the first rawset fills the record, the second stores
    // it under that address.
    lua_pushlightuserdata(book, const_cast<void*>(object));
    lua_createtable(book, 0, 2);
    lua_pushlightuserdata(book, const_cast<void*>(holder));
    lua_pushstring(book, description);
    lua_rawset(book, -3);
    lua_rawset(book, kind);
    return true;
}

void setSource(Walk& walk, const void* object, const char* text)
{
    lua_pushlightuserdata(walk.book, const_cast<void*>(object));
    lua_pushstring(walk.book, text);
    lua_rawset(walk.book, kSources);
}

// How a key names the value under it.
void describeKey(lua_State* L, int keyIndex, char* out, size_t size)
{
    // Numbers need their own case: lua_tostring would turn the key into a string in place and
    // confuse the lua_next traversal in visitTable().
    switch (lua_type(L, keyIndex)) {
    case LUA_TSTRING:
        snprintf(out, size, "%s", lua_tostring(L, keyIndex));
        return;
    case LUA_TNIL:
        snprintf(out, size, "[nil]");
        return;
    case LUA_TBOOLEAN:
        snprintf(out, size, "[%s]", lua_toboolean(L, keyIndex) ? "true" : "false");
        return;
    case LUA_TNUMBER:
        // The brackets keep the number 1, "[1]", apart from the string key "1". Six significant
        // digits are kept, so 1234567 reads "[1.23457e+06]".
        snprintf(out, size, "[%lg]", static_cast<double>(lua_tonumber(L, keyIndex)));
        return;
    default:
        snprintf(out, size, "[%s:%p]", luaL_typename(L, keyIndex), lua_topointer(L, keyIndex));
        return;
    }
}

void visitMetatable(Walk& walk, const void* object)
{
    // Nothing is pushed when there is no metatable, so visit() may run only on success or it would
    // pop the object itself.
    if (lua_getmetatable(walk.L, -1))
        visit(walk, object, "[metatable]");
}

void visitTable(Walk& walk, const void* table)
{
    lua_State* L = walk.L;
    bool weakKeys = false;
    bool weakValues = false;
    if (lua_getmetatable(L, -1)) {
        lua_getfield(L, -1, "__mode");
        if (lua_type(L, -1) == LUA_TSTRING) {
            const char* mode = lua_tostring(L, -1);
            // A mode of "kv" sets both flags.
            weakKeys = strchr(mode, 'k') != nullptr;
            weakValues = strchr(mode, 'v') != nullptr;
        }
        // Drops the "__mode" value so that the metatable is on top again for visit() to consume.
        lua_pop(L, 1);
        visit(walk, table, "[metatable]");
    }
    char description[128];
    lua_pushnil(L);
    while (lua_next(L, -2) != 0) {
        // A weak value does not keep its object alive, so it is no reference worth recording.
        // Popping it leaves the key on top, as visit() does in the other branch.
        if (weakValues) {
            lua_pop(L, 1);
        } else {
            describeKey(L, -2, description, sizeof(description));
            visit(walk, table, description);
        }
        if (!weakKeys) {
            // visit() pops what it is given, and lua_next still needs the original key to
            // continue.
            lua_pushvalue(L, -1);
            visit(walk, table, "[key]");
        }
    }
}

void visitFunction(Walk& walk, const void* function)
{
    lua_State* L = walk.L;
    lua_getfenv(L, -1);
    if (lua_istable(L, -1))
        visit(walk, function, "[environment]");
    else
        lua_pop(L, 1);
    // Declared outside the loop because its final value is used below: it ends at the upvalue
    // count plus one, so 1 means there were none.
    int upvalue = 1;
    for (;; ++upvalue) {
        const char* name = lua_getupvalue(L, -1, upvalue);
        if (name == nullptr)
            break;
        // Upvalues of C functions have the empty string as their name, hence the substitute.
        visit(walk, function, *name != '\0' ? name : "[upvalue]");
    }
    if (lua_iscfunction(L, -1)) {
        if (upvalue == 1) {
            // A plain C function is shared code, never a leak: it is not reported.
            lua_pushlightuserdata(walk.book, const_cast<void*>(function));
            // Assigning nil deletes the record mark() made, while the address stays in kMarked so
            // the function is not walked again.
            lua_pushnil(walk.book);
            lua_rawset(walk.book, kFunctions);
        } else {
            setSource(walk, function, "cfunction");
        }
        return;
    }
    lua_Debug info;
    // The ">" option pops the function it describes, so a copy is handed over and the original
    // stays for visit() to pop.
    lua_pushvalue(L, -1);
    lua_getinfo(L, ">S", &info);
    char source[LUA_IDSIZE + 16];
    snprintf(source, sizeof(source), "%s:%d", info.short_src, info.linedefined);
    setSource(walk, function, source);
}

void visitUserdata(Walk& walk, const void* userdata)
{
    lua_State* L = walk.L;
    visitMetatable(walk, userdata);
    lua_getfenv(L, -1);
    if (lua_istable(L, -1))
        visit(walk, userdata, "[uservalue]");
    else
        lua_pop(L, 1);
}

void visitThread(Walk& walk, const void* threadPointer)
{
    lua_State* L = walk.L;
    lua_State* thread = lua_tothread(L, -1);
    luaL_Buffer source;
    // The buffer may keep pieces on the scratch stack while visit() runs below, so everything
    // called from this loop must leave that stack at the height it found.
    luaL_buffinit(walk.book, &source);
    lua_Debug frame;
    // The snapshot's own call is not part of the picture.
    for (int level = thread == L ? 1 : 0; lua_getstack(thread, level, &frame); ++level) {
        lua_getinfo(thread, "Sl", &frame);
        luaL_addstring(&source, frame.short_src);
        // A C function has no current line and reports -1; its frame adds just the source name.
        if (frame.currentline >= 0) {
            char line[32];
            snprintf(line, sizeof(line), ":%d ", frame.currentline);
            luaL_addstring(&source, line);
        }
        for (int local = 1;; ++local) {
            // lua_getlocal pushes onto the stack of the inspected thread, which needs a free slot
            // of its own. Without one, the remaining locals of this frame are skipped.
            if (thread != L && !lua_checkstack(thread, 1))
                break;
            const char* name = lua_getlocal(thread, &frame, local);
            if (name == nullptr)
                break;
            char description[128];
            snprintf(description, sizeof(description), "%s : %s:%d", name, frame.short_src, frame.currentline);
            // visit() reads the top of L, so a local of another thread is moved across first.
            if (thread != L)
                lua_xmove(thread, L, 1);
            visit(walk, threadPointer, description);
        }
    }
    luaL_pushresult(&source);
    lua_pushlightuserdata(walk.book, const_cast<void*>(threadPointer));
    // Puts the address under the text, since rawset expects the key below the value.
    lua_insert(walk.book, -2);
    lua_rawset(walk.book, kSources);
}

// Visits the value on top of L and pops it.
void visit(Walk& walk, const void* holder, const char* description)
{
    lua_State* L = walk.L;
    int kind = 0;
    switch (lua_type(L, -1)) {
    case LUA_TTABLE:
        kind = kTables;
        break;
    case LUA_TFUNCTION:
        kind = kFunctions;
        break;
    case LUA_TUSERDATA:
        kind = kUserdata;
        break;
    case LUA_TTHREAD:
        kind = kThreads;
        break;
    default:
        // Strings, numbers, booleans and light userdata are not tracked.
        lua_pop(L, 1);
        return;
    }
    const void* object = lua_topointer(L, -1);
    // An object met before only gains a reference; its contents are not walked twice.
    if (!mark(walk, kind, holder, description)) {
        lua_pop(L, 1);
        return;
    }
    if (walk.depth >= kMaxDepth)
        luaL_error(L, "snapshot: objects nested too deeply");
    // Reserves the slots one level needs for its own keys, values, metatables and copies; deeper
    // levels reserve theirs on entry.
    luaL_checkstack(L, 8, "snapshot: objects nested too deeply");
    lua_checkstack(walk.book, 8);
    ++walk.depth;
    switch (kind) {
    case kTables:
        visitTable(walk, object);
        break;
    case kFunctions:
        visitFunction(walk, object);
        break;
    case kUserdata:
        visitUserdata(walk, object);
        break;
    default:
        visitThread(walk, object);
        break;
    }
    --walk.depth;
    lua_pop(L, 1);
}

int countEntries(lua_State* book, int kind)
{
    int count = 0;
    lua_pushnil(book);
    // The value is popped and the key kept, because lua_next continues from it.
    while (lua_next(book, kind) != 0) {
        ++count;
        lua_pop(book, 1);
    }
    return count;
}

// Adds one result entry per object of the kind: its first line, then one line per reference.
void collect(Walk& walk, int kind, const char* firstLine)
{
    lua_State* L = walk.L;
    lua_State* book = walk.book;
    lua_pushnil(book);
    while (lua_next(book, kind) != 0) {
        const void* object = lua_touserdata(book, -2);
        luaL_Buffer text;
        luaL_buffinit(L, &text);
        // Tables and userdata share a fixed first line; a null one means that the text setSource()
        // or visitThread() stored for this address is used.
        if (firstLine != nullptr) {
            luaL_addstring(&text, firstLine);
        } else {
            lua_pushvalue(book, -2);
            lua_rawget(book, kSources);
            const char* source = lua_tostring(book, -1);
            luaL_addstring(&text, source != nullptr ? source : "");
            // Popped only after the text was copied into the buffer, because the string's pointer
            // is guaranteed just while it is on the stack.
            lua_pop(book, 1);
        }
        luaL_addchar(&text, '\n');
        lua_pushnil(book);
        while (lua_next(book, -2) != 0) {
            char line[192];
            snprintf(line, sizeof(line), "%p : %s\n", lua_touserdata(book, -2), lua_tostring(book, -1));
            luaL_addstring(&text, line);
            lua_pop(book, 1);
        }
        luaL_pushresult(&text);
        lua_pushlightuserdata(L, const_cast<void*>(object));
        lua_insert(L, -2);
        lua_rawset(L, -3);
        // Drops the record and leaves the address as the key for the outer lua_next.
        lua_pop(book, 1);
    }
}

// Closes the scratch state however the walk ends.
struct ScratchState
{
    lua_State* state = luaL_newstate();
    ~ScratchState()
    {
        if (state != nullptr)
            lua_close(state);
    }
};

int snapshot(lua_State* L)
{
    ScratchState scratch;
    if (scratch.state == nullptr)
        return luaL_error(L, "snapshot: no memory for the walk");
    lua_State* book = scratch.state;
    // On the new state's empty stack the table made in round i lands in slot i, matching Book.
    for (int i = kTables; i <= kMarked; ++i)
        lua_newtable(book);

    Walk walk = {L, book, 0};
    lua_pushvalue(L, LUA_REGISTRYINDEX);
    visit(walk, nullptr, "[registry]");

    // Counted only to size the result table in advance.
    const int entries = countEntries(book, kTables) + countEntries(book, kFunctions) +
                        countEntries(book, kUserdata) + countEntries(book, kThreads);
    // Created after the walk, so the result does not appear in its own picture.
    lua_createtable(L, 0, entries);
    collect(walk, kTables, "table");
    collect(walk, kUserdata, "userdata");
    collect(walk, kFunctions, nullptr);
    collect(walk, kThreads, nullptr);
    return 1;
}

} // namespace

extern "C" int luaopen_snapshot(lua_State* L)
{
    // lua_pushthread pushes the running thread and returns 1 only when it is the main one.
    if (!lua_pushthread(L))
        return luaL_error(L, "Must require in main thread");
    // The walk starts at the registry, so this entry lets it reach the main thread and the locals
    // of its active calls.
    lua_setfield(L, LUA_REGISTRYINDEX, "mainthread");
    lua_register(L, "CCLuaStackSnapshot", snapshot);
    return 0;
}
