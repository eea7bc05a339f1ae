/*
 * Appends records at the tail and unlinks them from anywhere, keeping the head's first and last in
 * step with the nodes' links.
 */
#include "core/list.h"

void list_append(ListHead* head, ListNode* node)
{
    node->next = nullptr;
    node->prev = head->last;
    if (head->last)
        head->last->next = node;
    else
        head->first = node;
    head->last = node;
}

// The node must be in this list, because a null prev or next is read as the node being this head's
// first or last.
void list_unlink(ListHead* head, ListNode* node)
{
    if (node->prev)
        node->prev->next = node->next;
    else
        head->first = node->next;
    if (node->next)
        node->next->prev = node->prev;
    else
        head->last = node->prev;
    node->next = nullptr;
    node->prev = nullptr;
}
