// Texts of a new space that several tests compare against, byte for byte.
#pragma once

#include <string>

namespace testing_support {

// The 49 bytes that begin every YAML file the tool writes.
inline const std::string kYamlHeaderText = "# vi: set tabstop=2 shiftwidth=2 expandtab :\n---\n";

// playbook.yml of a new space (192 bytes).
inline const std::string kNewSpacePlaybook = kYamlHeaderText +
                                             "- hosts: all\n"
                                             "  gather_facts: true\n"
                                             "  pre_tasks:\n"
                                             "    - name: Include vars\n"
                                             "      include_vars: vars/{{ inventory_hostname }}.vars.yml\n"
                                             "  roles: []\n";

// hosts.yml of a new space with the default server (211 bytes).
inline const std::string kNewSpaceHosts = kYamlHeaderText +
                                          "ungrouped:\n"
                                          "  hosts:\n"
                                          "    default:\n"
                                          "      ansible_host: 127.0.0.1\n"
                                          "      ansible_port: 22\n"
                                          "      ansible_user: root\n"
                                          "      ansible_python_interpreter: /usr/bin/python3\n";

// The second line of the message of a command run in a directory that is
// no space, after the open error of the file it lacks.
inline const std::string kNotASpaceHint =
    "Это пространство? Новое создаёт `tamrosk space create ИМЯ`; команды запускайте внутри него или с "
    "`--workdir`";

}  // namespace testing_support
