/*
 * Resets the sign-in texts and counts of a SignInState.
 */
#include "SignInState.h"

namespace signin {

void SignInState::clear() {
    recordBookText.clear();
    StBook.clear();
    StName.clear();
    StNum.clear();
    GrNum.clear();
    StCount = 0;
    GrCount = 0;
}

}  // namespace signin
