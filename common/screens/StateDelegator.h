// The actions a wizard screen can ask for, and the small pair of interfaces through which every
// screen forwards its buttons to the state machine without knowing it.
#pragma once

enum StateAction
{
    Next = 0,
    Back = 1,
    Measure = 2,
    AudioSetup = 3,
    AddPosition = 4   // measure the shown speaker again, at the next microphone position
};

/** Receives the screens' actions (the state machine). Never deleted through this interface. */
class StateDelegate
{
public:
    virtual void handleStateAction(StateAction action) = 0;

protected:
    ~StateDelegate() = default;
};

/** Mix-in of every wizard screen: forwards actions to its delegate and is told when its
    screen becomes active or inactive. */
class StateDelegator
{
public:
    StateDelegator() = default;
    virtual ~StateDelegator() = default;

    virtual void enteringState() {}
    virtual void exitingState() {}

    void setDelegate(StateDelegate* newDelegate) { delegate = newDelegate; }

    /** Passes the action on; without a delegate the action is dropped. */
    void delegateAction(StateAction action)
    {
        if (delegate != nullptr)
            delegate->handleStateAction(action);
    }

protected:
    StateDelegate* delegate = nullptr;
};
