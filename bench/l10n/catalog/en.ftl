new-messages = { $count ->
    [one] { $name } has one new message.
   *[other] { $name } has { $count } new messages.
}
