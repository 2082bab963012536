#pragma once

class NewGameManager {
  public:
    static inline int currentLevel = 1;
    static inline int ublockedLevels = 1;
};
