# powershell completion for __PROG__
#
# Load it into the running shell with
#     __PROG__ completion powershell | Out-String | Invoke-Expression
#
# The program computes the candidates itself. On every TAB the words of the
# line up to the cursor are sent to
#     __PROG__ __COMPLETE_CMD__ <words after the program name> <word under the cursor>
# which prints one candidate per line ("name" or "name<TAB>description") and
# then a line ":<directive>". The directive is a sum of bits:
#     1 error, offer nothing          2 no space after the completed word
#     4 no file names as a fallback   8 the candidates are file extensions
#     16 directory names only         32 keep the candidates in their order
# Nothing the program prints is ever evaluated: candidates are plain text.

# Appends trace lines to the file named by BASH_COMP_DEBUG_FILE, if any.
function __PROG___debug {
    if ($env:BASH_COMP_DEBUG_FILE) {
        foreach ($line in $args) {
            Add-Content -LiteralPath $env:BASH_COMP_DEBUG_FILE -Value $line
        }
    }
}

# The text of one word of the line as the program will receive it, without
# evaluating anything: quotes are removed, "$" and "(" stay literal text.
function __PROG___wordText($Element) {
    if ($Element -is [System.Management.Automation.Language.StringConstantExpressionAst]) {
        return $Element.Value
    }
    if ($Element -is [System.Management.Automation.Language.ExpandableStringExpressionAst]) {
        return $Element.Value
    }
    return $Element.Extent.Text
}

# Quotes a text for the PowerShell line when it holds anything the parser
# would read: inside single quotes only the single quotes are doubled.
function __PROG___quote([string]$Text) {
    if ($Text -match '[\s''"`$;,(){}@#|&<>\u2018\u2019\u201a\u201b]' -or $Text -eq '') {
        return "'" + ($Text -replace "(['\u2018\u2019\u201a\u201b])", '$1$1') + "'"
    }
    return $Text
}

# One completion result: the text inserted, the text listed and the
# description shown as its tool tip.
function __PROG___result([string]$Name, [string]$Description) {
    $tip = if ($Description) { $Description } else { $Name }
    return [System.Management.Automation.CompletionResult]::new(
        (__PROG___quote $Name), $Name, 'ParameterValue', $tip)
}

[scriptblock]$__PROG__CompleterBlock = {
    param($WordToComplete, $CommandAst, $CursorPosition)

    # The words of the line up to the cursor; the word under the cursor is
    # cut at the cursor, and is empty when the cursor follows a space.
    $Words = @()
    $Current = $null
    foreach ($element in $CommandAst.CommandElements) {
        $extent = $element.Extent
        if ($extent.StartOffset -ge $CursorPosition) {
            break
        }
        if ($extent.EndOffset -ge $CursorPosition) {
            $Current = $extent.Text.Substring(0, $CursorPosition - $extent.StartOffset)
            break
        }
        $Words += ,(__PROG___wordText $element)
    }
    if ($null -eq $Current) {
        $Current = ''
    }
    # Quotes the user opened around the word are not part of it.
    if ($Current -match '^[''"]') {
        $Current = $Current.Substring(1)
        if ($Current -match '[''"]$') {
            $Current = $Current.Substring(0, $Current.Length - 1)
        }
    }
    $Program = $Words[0]
    $Arguments = @($Words | Select-Object -Skip 1) + @($Current)

    # Before PowerShell 7.3 native arguments are passed the legacy way: an
    # empty argument vanishes and inner double quotes are lost unless escaped.
    $Legacy = $PSVersionTable.PSVersion -lt [version]'7.3.0' -or
        $PSNativeCommandArgumentPassing -eq 'Legacy'
    if ($Legacy) {
        $Arguments = @($Arguments | ForEach-Object {
            if ($_ -eq '') { '""' } else { $_ -replace '"', '\"' }
        })
    }

    __PROG___debug '========= starting completion logic ==========' `
        "request: $Program __COMPLETE_CMD__ $($Arguments -join ' ')"
    $Out = @(& $Program __COMPLETE_CMD__ @Arguments 2>$null)
    $Status = $LASTEXITCODE
    __PROG___debug "exit status: $Status" "output lines: $($Out.Count)"

    # The directive is the last line that reads ":<number>".
    $Directive = 0
    for ($i = $Out.Count - 1; $i -ge 0; $i--) {
        if ("$($Out[$i])" -match '^:(\d+)$') {
            $Directive = [int]$Matches[1]
            $Out = @(for ($j = 0; $j -lt $Out.Count; $j++) { if ($j -ne $i) { $Out[$j] } })
            break
        }
    }
    if ($Status -ne 0) {
        # A failing provider prints its error message on standard output:
        # its words must never reach the command line.
        $Directive = 1
    }
    __PROG___debug "directive: $Directive"

    # PowerShell offers file names whenever a completer returns nothing;
    # returning the word as it stands keeps the line unchanged instead.
    $Nothing = {
        if ($WordToComplete) {
            [System.Management.Automation.CompletionResult]::new(
                $WordToComplete, $WordToComplete, 'ParameterValue', $WordToComplete)
        }
    }
    if ($Directive -band 1) {
        return & $Nothing
    }

    # A flag value written after "=" is matched on its own.
    $Flag = ''
    $Word = $Current
    if ($Current -match '^(-[^=]*=)(.*)$') {
        $Flag = $Matches[1]
        $Word = $Matches[2]
    }

    # PowerShell replaces only its own token at the cursor: in a bare
    # "web,d" the comma makes an array, and the token is "d". The text of
    # the word before that token stays on the line, so it is taken off the
    # front of every result, which the program gives whole ("web,db"):
    # inserted whole, and quoted for its comma, it would be doubled.
    $Kept = ''
    $Token = "$WordToComplete"
    if ($Token.Length -lt $Current.Length -and $Current.EndsWith($Token, [System.StringComparison]::Ordinal)) {
        $Kept = $Current.Substring(0, $Current.Length - $Token.Length)
    }

    $Names = @()
    $Descriptions = @()
    foreach ($line in $Out) {
        $line = "$line"
        if ($line -eq '') { continue }
        $parts = $line.Split("`t", 2)
        $Names += ,$parts[0]
        $Descriptions += ,$(if ($parts.Count -gt 1) { $parts[1] } else { '' })
    }

    if ($Directive -band 24) {
        # File names: with the listed extensions (8), or directories only
        # (16), inside the one listed directory when there is exactly one.
        $base = ''
        $pattern = [System.Management.Automation.WildcardPattern]::Escape($Word) + '*'
        if (($Directive -band 16) -and $Names.Count -eq 1) {
            $base = $Names[0].TrimEnd('/') + '/'
            $pattern = [System.Management.Automation.WildcardPattern]::Escape($base) + $pattern
        }
        $items = @(Get-ChildItem -Path $pattern -Force -ErrorAction SilentlyContinue | Where-Object {
            $_.PSIsContainer -or (($Directive -band 8) -and $Names -contains $_.Extension.TrimStart('.'))
        })
        return $items | ForEach-Object {
            $text = $Word.Substring(0, $Word.Length - $Word.Split('/')[-1].Length) + $_.Name
            if ($_.PSIsContainer) { $text += '/' }
            __PROG___result ($Flag + $text) ''
        }
    }

    $Results = @()
    for ($i = 0; $i -lt $Names.Count; $i++) {
        if ($Names[$i].StartsWith($Word, [System.StringComparison]::Ordinal)) {
            $Results += [pscustomobject]@{ Name = $Names[$i]; Description = $Descriptions[$i] }
        }
    }
    __PROG___debug "completions: $($Results.Count) candidates"
    if ($Results.Count -eq 0) {
        if ($Directive -band 4) {
            return & $Nothing
        }
        # Nothing returned: PowerShell completes file names itself.
        return
    }
    if (-not ($Directive -band 32)) {
        $Results = @($Results | Sort-Object -Property Name -CaseSensitive)
    }
    # PowerShell adds no space after a completion, so directive 2 needs
    # nothing here.
    foreach ($r in $Results) {
        $text = $Flag + $r.Name
        if ($Kept -and $text.StartsWith($Kept, [System.StringComparison]::Ordinal)) {
            $text = $text.Substring($Kept.Length)
        }
        __PROG___result $text $r.Description
    }
}

Register-ArgumentCompleter -CommandName '__PROG__' -ScriptBlock $__PROG__CompleterBlock -Native
