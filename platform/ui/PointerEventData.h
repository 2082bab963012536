#pragma once

#include "platform/engine/Math.h"
#include "platform/engine/Node.h"
#include "platform/engine/Object.h"

namespace kami {

// What an event handler learns about the pointer. Positions are screen pixels, bottom-left.
struct PointerEventData {
    Vector2 position;
    Vector2 delta;                   // movement since the last frame
    Vector2 pressPosition;           // where the current press began
    Ref<Node> pointerCurrentRaycast; // the topmost raycast target under the pointer
    Ref<Node> pointerPress;          // the node that took the press (down handler or click handler)
    Ref<Node> pointerDrag;           // the node that takes drag events
    Ref<Node> pointerEnter;          // the node the pointer is over
    bool dragging = false;
    bool eligibleForClick = false;
    bool useDragThreshold = true; // an initialize-potential-drag handler may clear it
    int button = 0;
};

// Components implement these to receive UI events on their node. An event goes to the first
// node, from the hit graphic's node up through its ancestors, that has an active and enabled
// handler, and to every such handler on that node.
struct IPointerEnterHandler {
    virtual ~IPointerEnterHandler() = default;
    virtual void OnPointerEnter(PointerEventData& data) = 0;
};
struct IPointerExitHandler {
    virtual ~IPointerExitHandler() = default;
    virtual void OnPointerExit(PointerEventData& data) = 0;
};
struct IPointerDownHandler {
    virtual ~IPointerDownHandler() = default;
    virtual void OnPointerDown(PointerEventData& data) = 0;
};
struct IPointerUpHandler {
    virtual ~IPointerUpHandler() = default;
    virtual void OnPointerUp(PointerEventData& data) = 0;
};
struct IPointerClickHandler {
    virtual ~IPointerClickHandler() = default;
    virtual void OnPointerClick(PointerEventData& data) = 0;
};
struct IInitializePotentialDragHandler {
    virtual ~IInitializePotentialDragHandler() = default;
    virtual void OnInitializePotentialDrag(PointerEventData& data) = 0;
};
struct IBeginDragHandler {
    virtual ~IBeginDragHandler() = default;
    virtual void OnBeginDrag(PointerEventData& data) = 0;
};
struct IDragHandler {
    virtual ~IDragHandler() = default;
    virtual void OnDrag(PointerEventData& data) = 0;
};
struct IEndDragHandler {
    virtual ~IEndDragHandler() = default;
    virtual void OnEndDrag(PointerEventData& data) = 0;
};
struct IDropHandler {
    virtual ~IDropHandler() = default;
    virtual void OnDrop(PointerEventData& data) = 0;
};

} // namespace kami
