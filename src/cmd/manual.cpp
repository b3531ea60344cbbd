/*
 * Fills one cli::ManualText with the fixed prose of the manual page: description, files, exit
 * statuses, examples and related pages. Everything but the date is a literal, so a call reads no
 * space, no flag and no file, and the same date gives the same text. Nothing ties the wording to
 * the commands it describes: when a flag, a file name or an exit status changes elsewhere, the
 * compiler stays silent and the text here has to be changed by hand.
 */
#include "cmd/manual.h"

#include <utility>

namespace cmd {

// The date goes into the result unchecked: an empty or malformed one is not refused here.
cli::ManualText Manual(std::string date) {
  cli::ManualText text;
  // The parameter is this function's own string and is not read again, so it can be moved from.
  text.date = std::move(date);
  // One element per paragraph: the compiler joins neighbouring literals, and only a comma ends an
  // element. A piece that continues a sentence therefore needs its trailing space ("its first "
  // and "server, scaffolds" give "its first server, scaffolds"), and a comma lost between two
  // paragraphs would merge them without an error.
  text.description = {
      "tamrosk prepares and drives Ansible workspaces (\"spaces\"): it creates a space with its first "
      "server, scaffolds roles and registers them in the play, keeps the inventory's hosts, groups and "
      "the default target, shows the group tree as Ansible builds it, runs ansible-playbook on a host or a "
      "group (or prints that command line), and "
      "offers shell completion for bash, zsh, fish and PowerShell.",
      "A space is a directory holding an Ansible inventory, a playbook with a single play, roles, one "
      "variables file per host, three shell modules under library/ and the name of the default target "
      "host (see FILES). Every command except space create works on the space named by --workdir, the "
      "current directory by default, and refuses a directory without hosts.yml and playbook.yml before it "
      "writes or starts anything; space create makes the new space below that directory.",
      "Descriptions and messages for the operator are in Russian; debug and trace lines (--verbose 2 "
      "and 3) are in English. Output of the program goes to standard output, help screens included; "
      "errors go to standard error and, as a bare message, to standard output. For scripts, role list "
      "--json prints the play's role names as one JSON array on one line.",
      "Completion candidates include the role, group and host names of the space named on the line "
      "being completed; in a host pattern such as web,db or web:!web2 the name after the last comma or "
      "colon is completed. Installed from the package, the completion scripts for zsh and fish are found "
      "by the shells without any step by the user, and the one for bash by the bash-completion package, "
      "which the package recommends; without it, the line source <(tamrosk completion bash) in ~/.bashrc "
      "loads completion in every new bash. The help of each completion command tells the steps for its "
      "shell.",
  };
  // Each entry is a name and then its text, joined from literals as above. The hosts.yml text
  // repeats what the hosts subcommands do (--json, --origin, --target, import with --dry-run), so
  // a change to their behaviour belongs here too.
  text.files = {
      {"hosts.yml",
       "The inventory: each host's name, SSH address, port and user, and the groups it is a member of; "
       "hosts add --group and hosts remove --group edit the memberships in place; hosts list --json prints "
       "it as ansible-inventory --list does, and hosts show one host's variables as ansible-inventory "
       "--host does, both with the variables of group_vars/ and host_vars/; hosts show --origin names "
       "the file and line that set each value and the values it overrides; hosts list --target PATTERN names "
       "the hosts that install --target PATTERN would run on, as ansible-playbook -l selects them for the "
       "play. hosts list shows the address, port and user Ansible connects with, from every source, the "
       "older names ansible_ssh_host, ansible_ssh_port and ansible_ssh_user winning over the newer ones; "
       "hosts add writes each under the name that takes effect, or refuses naming the variable of "
       "host_vars/ that would override it. hosts import PATH adds the groups, hosts and variables of an "
       "inventory in Ansible's INI or YAML format (a file, or a directory of such files) by splices, so that "
       "ansible-inventory -i hosts.yml --list afterwards prints what -i hosts.yml -i PATH printed before; "
       "the group_vars/ and host_vars/ files Ansible reads beside PATH for its groups and hosts are copied "
       "byte for byte. A conflict (a variable set to another value on both sides, a name that is a host on "
       "one side and a group on the other, a vars file of the space with other bytes, a loop of children) "
       "refuses the whole before anything is written; --dry-run prints the change of hosts.yml as a "
       "unified diff."},
      {"group_vars/, host_vars/",
       "Variables of groups and hosts beside hosts.yml, read as Ansible reads them: for a name, the first "
       "of NAME, NAME.yml, NAME.yaml, NAME.json, a file or a directory of such files. A file Ansible could "
       "not use, or a vault file without its password, fails the commands that read it; hosts list and "
       "hosts add pass over a vault file with a warning."},
      {"playbook.yml",
       "The playbook with its single play; role create and role remove keep its list of roles."},
      {"default.host.txt",
       "The name of the host that install applies the space to when --target is not given, without a line "
       "feed; hosts set-default writes it."},
      {"vars/",
       "One variables file per host, vars/<host>.vars.yml, which the play loads for that host; install "
       "refuses to start ansible-playbook while a host of its target has none."},
      {"roles/", "One directory per role, made by role create and removed by role remove."},
  };
  // Status 1 matches Execute in root.cpp, which prints the bare message on standard output and
  // exits with 1 for whatever error the command tree returns. Another status introduced there
  // would need its own entry here.
  text.exitStatus = {
      {"0", "Success, and also help screens, the version line and an unknown help topic."},
      {"1",
       "Any reported failure, among them a playbook run that cannot be started or that ends "
       "unsuccessfully. The message goes to standard error after \"Error:\" with the command's usage, and "
       "once more to standard output."},
  };
  // The order matters to a reader who types the lines in turn: cd demo makes the new space the
  // default --workdir, role create nginx precedes install nginx because install refuses a role the
  // play does not list, and web and app1 are added before they are shown or targeted. The single
  // quotes keep the shell from treating the brackets as a file pattern and, in an interactive
  // bash, the "!" as history.
  text.examples = {
      "tamrosk space create demo --host 10.0.0.5 --user deploy",
      "cd demo",
      "tamrosk role create nginx",
      "tamrosk hosts add web 10.0.0.6:2222 deploy",
      "tamrosk hosts add v6 '[fe80::1]:2222'",
      "tamrosk hosts add app1 10.0.0.7 deploy --group app",
      "tamrosk hosts list --group app",
      "tamrosk hosts graph app",
      "tamrosk hosts list --json",
      "tamrosk hosts show web",
      "tamrosk hosts show web --origin",
      "tamrosk hosts list --target 'app:!app1'",
      "tamrosk install nginx --target web --generate-only",
      "tamrosk install nginx --target app --generate-only",
      "source <(tamrosk completion bash)",
  };
  text.seeAlso = {"ansible-playbook(1)", "ansible-inventory(1)"};
  return text;
}

}  // namespace cmd
