#pragma once
// A doubly linked list of records that begin with their ListNode (the
// display tree, the joystick list).

struct ListNode {
    ListNode* next;
    ListNode* prev;
};

struct ListHead {
    ListNode* first;
    ListNode* last;
};

inline void list_append(ListHead* list, ListNode* node)
{
    node->next = nullptr;
    node->prev = list->last;
    if (list->last)
        list->last->next = node;
    else
        list->first = node;
    list->last = node;
}

inline void list_remove(ListHead* list, ListNode* node)
{
    if (node->prev)
        node->prev->next = node->next;
    else
        list->first = node->next;
    if (node->next)
        node->next->prev = node->prev;
    else
        list->last = node->prev;
    node->next = node->prev = nullptr;
}
