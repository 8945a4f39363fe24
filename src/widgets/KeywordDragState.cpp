/*
 * Returns the one program-wide drag state, created on first use.
 */
#include "widgets/KeywordDragState.h"

TKeywordDragState& KeywordDrag() {
    static TKeywordDragState state;
    return state;
}
