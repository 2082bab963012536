#pragma once

namespace kami {
class Engine;
}

// The player record's section of the developer inspector: the live record member by member (the
// three save slots summed up), a button that saves it and one that resets it to a fresh record
// and starts the game screen again on it. Added for a development run; removed with the returned
// id.
int AddRecordInspector(kami::Engine& engine);
void RemoveRecordInspector(int id);
