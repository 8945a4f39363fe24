// The state of a keyword drag, shared by the keyword lists, the select-from-file popup and the
// grid's painting. Only the user-interface thread touches it.
#pragma once

struct TKeywordDragState {
    bool KeywordDragActive = false; // a keyword drag from one of the keyword lists is under way
    bool DragOverGrid = false;      // that drag is over the grid now
    int DragTargetCol = -1;         // grid cell under the drag, -1 when none
    int DragTargetRow = -1;

    void Reset() { *this = TKeywordDragState(); }
};

TKeywordDragState& KeywordDrag();
