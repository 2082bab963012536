#pragma once

// A record of the save file with no members; kept so that saved records keep their shape.
class ChapterChoices {};
