#!/usr/bin/python
# -*- coding: utf-8 -*-

from __future__ import absolute_import, division, print_function
__metaclass__ = type

DOCUMENTATION = r'''
---
module: dvr_config
short_description: Bring video recorders in line with a settings copy
description:
  - Imports a settings copy (the file "Export settings" of the setup window or C(dvrctl export) writes) on one or
    more recorders through their recorder agents, and applies it on each, all or nothing on that recorder.
  - Asks first what the import would change on each recorder (C(dvrctl diff)) and applies only on the recorders
    where something would change, so a second run with the same file changes nothing and reports
    C(changed=false).
  - A recorder that cannot be reached or refuses fails the task, after the others are done.
  - In check mode it stops after the diff and reports whether something would change.
  - In diff mode it returns the settings, schedule days, special days and users that change, with their values before
    and after, one diff per recorder.
  - The recorders' certificates must be pinned in the known file first (C(dvrctl trust HOST)).
  - Runs on the machine that reaches the recorders, usually with C(delegate_to=localhost) or C(connection=local).
author:
  - The dvrconfig developers (!UNKNOWN)
requirements:
  - dvrctl on the machine the module runs on
options:
  hosts:
    description:
      - The recorders, each C(host[:port]) (port 7000 when left out; IPv6 as C([addr]:port)).
    type: list
    elements: str
    required: true
    aliases: [host]
  src:
    description:
      - The settings copy to apply, on the machine the module runs on.
    type: path
    required: true
  state:
    description:
      - C(present) makes each recorder's configuration what I(src) holds, as far as the recorder has the cameras,
        sensors and controls it covers.
    type: str
    choices: [present]
    default: present
  user:
    description:
      - The recorder user to log in as.
    type: str
    default: administrator
  password:
    description:
      - The password of I(user). Handed to dvrctl through its environment, never on its command line.
    type: str
    required: true
  known:
    description:
      - The file of pinned recorder fingerprints, lines C(host:port <lowercase hex sha256>).
      - When left out, dvrctl's own default (C(~/.config/dvrctl/KnownRecorders.lst)) is used.
    type: path
  include_unique:
    description:
      - Also apply the settings unique to a recorder (site name, network ports and addresses).
    type: bool
    default: false
  jobs:
    description:
      - At most this many recorders at once.
    type: int
    default: 4
  timeout:
    description:
      - Time-out of each request to a recorder, in seconds.
    type: int
    default: 10
  dvrctl:
    description:
      - The dvrctl program. When left out, it is looked for on C(PATH).
    type: path
notes:
  - Passwords, the site name and network settings are never taken from a settings copy unless I(include_unique) is
    true; passwords never.
  - Supports check mode and diff mode.
attributes:
  check_mode:
    description: Asks each recorder what would change and changes nothing.
    support: full
  diff_mode:
    description: Returns each recorder's changes as before and after text.
    support: full
'''

EXAMPLES = r'''
- name: Apply the branch configuration to every recorder
  dvr_config:
    host: "{{ inventory_hostname }}:7000"
    src: files/branch-settings.json
    password: "{{ recorder_password }}"
    known: "{{ playbook_dir }}/KnownRecorders.lst"
  delegate_to: localhost

- name: The same on three recorders in one task
  dvr_config:
    hosts:
      - 10.0.4.11
      - 10.0.4.12:7001
      - "[fd00::4:13]:7000"
    src: files/branch-settings.json
    password: "{{ recorder_password }}"
    jobs: 8
'''

RETURN = r'''
recorders:
  description:
    - One entry per recorder, as C(dvrctl --json) reports it; after an apply, the apply's entries for the recorders
      it applied on and the diff's for the others.
  returned: always
  type: list
  elements: dict
  contains:
    host:
      description: The recorder, C(host:port).
      type: str
      sample: 10.0.4.11:7000
    ok:
      description: Whether the recorder was reached and did what was asked.
      type: bool
    error:
      description: Why it failed, for people; null when it did not.
      type: str
    changed:
      description: Whether something changed (in check mode, would change).
      type: bool
    changes:
      description: The changes, each with C(kind), C(key), C(name), C(before) and C(after).
      type: list
      elements: dict
    skipped:
      description: Parts of the file the recorder could not take, each with C(what) and C(text).
      type: list
      elements: dict
  sample:
    - host: 10.0.4.11:7000
      ok: true
      error: null
      changed: true
      changes:
        - {kind: setting, key: "800000/0", name: Brightness, before: "50", after: "60"}
      skipped: []
failed_hosts:
  description: The recorders that could not be reached or refused, when any did.
  returned: failure
  type: list
  elements: str
  sample: ["10.0.4.12:7001"]
'''

import json

from ansible.module_utils.basic import AnsibleModule

PASSWORD_ENV = 'DVR_CONFIG_PASSWORD'


def run_dvrctl(module, program, args):
    """The recorders of dvrctl's JSON answer, each a dict with at least host and ok."""
    # The password goes through the environment: a command line is readable
    # by every user of the machine.
    p = module.params
    command = [program, '--json', '--user', p['user'], '--password-env', PASSWORD_ENV, '--timeout', str(p['timeout'])]
    if p['known']:
        command += ['--known', p['known']]
    rc, out, err = module.run_command(command + args, environ_update={PASSWORD_ENV: p['password']})
    try:
        recorders = json.loads(out)['recorders']
        if not isinstance(recorders, list) or not all(isinstance(r, dict) and 'host' in r for r in recorders):
            raise ValueError('no list of recorders')
    except (ValueError, KeyError, TypeError):
        recorders = None
    if recorders is None or (rc >= 2 and all(r.get('ok') for r in recorders)):
        module.fail_json(msg='dvrctl %s failed (exit %d): %s' % (args[0], rc, err.strip() or out.strip() or 'no answer'),
                         rc=rc, stderr=err)
    return recorders


def failure_text(recorder):
    error = recorder.get('error') or 'failed'
    # dvrctl's errors usually name the recorder already.
    return error if error.startswith(recorder['host']) else '%s: %s' % (recorder['host'], error)


def change_line(change, side):
    name = change.get('name') or change.get('key') or ''
    label = '%s %s' % (change.get('kind', ''), name)
    if change.get('key') and change.get('key') != name:
        label += ' [%s]' % change['key']
    value = change.get(side)
    return '%s: %s\n' % (label.strip(), '' if value is None else value)


def diff_of(recorder):
    changes = recorder.get('changes') or []
    return {
        'before_header': recorder['host'],
        'after_header': recorder['host'],
        'before': ''.join(change_line(c, 'before') for c in changes),
        'after': ''.join(change_line(c, 'after') for c in changes),
    }


def main():
    module = AnsibleModule(
        argument_spec=dict(
            hosts=dict(type='list', elements='str', required=True, aliases=['host']),
            src=dict(type='path', required=True),
            state=dict(type='str', default='present', choices=['present']),
            user=dict(type='str', default='administrator'),
            password=dict(type='str', required=True, no_log=True),
            known=dict(type='path'),
            include_unique=dict(type='bool', default=False),
            jobs=dict(type='int', default=4),
            timeout=dict(type='int', default=10),
            dvrctl=dict(type='path'),
        ),
        supports_check_mode=True,
    )
    p = module.params
    if not p['hosts']:
        module.fail_json(msg='hosts is empty')
    if p['jobs'] < 1 or p['timeout'] < 1:
        module.fail_json(msg='jobs and timeout must be at least 1')
    program = p['dvrctl'] or module.get_bin_path('dvrctl', required=True)
    options = ['--jobs', str(p['jobs'])] + (['--include-unique'] if p['include_unique'] else [])

    # The preview: what the apply would change on each recorder.
    preview = run_dvrctl(module, program, ['diff', p['src']] + p['hosts'] + options)
    result = dict((r['host'], r) for r in preview)
    # A recorder out of reach does not hold back the others.
    to_change = [r['host'] for r in preview if r.get('ok') and r.get('changed')]
    if to_change and not module.check_mode:
        applied = run_dvrctl(module, program, ['apply', p['src']] + to_change + options)
        result.update((r['host'], r) for r in applied)
    recorders = [result[r['host']] for r in preview]
    outcome = dict(changed=any(r.get('ok') and r.get('changed') for r in recorders), recorders=recorders)
    if module._diff:
        outcome['diff'] = [diff_of(r) for r in recorders if r.get('ok') and r.get('changed')]
    failed = [r for r in recorders if not r.get('ok')]
    if failed:
        module.fail_json(msg='; '.join(failure_text(r) for r in failed),
                         failed_hosts=[r['host'] for r in failed], **outcome)
    module.exit_json(**outcome)


if __name__ == '__main__':
    main()
