/*
 * Lists the rows of every command for help and dispatch. Commands() keeps them in the order the
 * general help shows them, and FindCommand looks a word up among them.
 */
#include "tcommand.h"

#include <QString>

// Each command's row is defined in its own file.
extern const TCommand ListCommand;
extern const TCommand ExtractCommand;
extern const TCommand CatCommand;
extern const TCommand VerifyCommand;
extern const TCommand CreateCommand;
extern const TCommand UpdateCommand;
extern const TCommand DeleteCommand;
extern const TCommand RenameCommand;
extern const TCommand CompactCommand;
extern const TCommand MountCommand;

const QList<const TCommand *> &Commands()
{
    // Built once, on the first call; this order is the order of the commands in the general help.
    static const QList<const TCommand *> commands{
        &ListCommand,   &ExtractCommand, &CatCommand,    &VerifyCommand,  &CreateCommand,
        &UpdateCommand, &DeleteCommand,  &RenameCommand, &CompactCommand, &MountCommand};
    return commands;
}

const TCommand *FindCommand(const QString &Name)
{
    for (const TCommand *command : Commands()) {
        // The comparison is exact and case-sensitive, so "List" finds nothing and Run reports it
        // as an unknown command.
        if (Name == QLatin1String(command->Name))
            return command;
    }
    return nullptr;
}
