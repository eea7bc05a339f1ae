#pragma once
// The doubly linked record list: a record begins with its ListNode, and a
// ListHead holds the first and last. Records are linked and unlinked in place.

struct ListNode {
    ListNode* next;
    ListNode* prev;
};

struct ListHead {
    ListNode* first;
    ListNode* last;
};

void list_append(ListHead* head, ListNode* node);
void list_unlink(ListHead* head, ListNode* node);
